/*
 * Holds one open transport package: the files of its zip archive, the XML description listing its
 * documents, and one CTarvexDocument bound to each listed element in the same order, so
 * documents_[i] always answers to Documents().Item(i). Open and New first close any current
 * package, then Start a fresh description and temporary work folder. OpenFile reads the whole
 * archive within limits_, loads and checks the description, binds the documents and indexes their
 * names in names_. SaveAs has every document save into files_, adds the description and writes the
 * archive over the target. Most public calls need an opened package and run inside Safe.
 */
#include "lib/package/tarvex_doc.h"

#include <filesystem>
#include <functional>

#include "lib/foundation/errors.h"
#include "lib/foundation/file_routines.h"
#include "lib/foundation/guid_routines.h"
#include "lib/foundation/path_routines.h"
#include "lib/foundation/value_check_tool.h"
#include "lib/package/description_text.h"
#include "lib/package/os_abbrevia_tool.h"
#include "lib/package/tarvex_document.h"
#include "lib/package/tarvex_file_names.h"
#include "lib/package/tarvex_package_config.h"
#include "lib/package/tarvex_signature.h"
#include "lib/package/tarvex_tool.h"
#include "lib/package/xml_gpr_document.h"
#include "lib/package/xml_gpr_package.h"
#include "lib/package/xml_gpr_signature.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/file_replace.h"
#include "platform/kernel/file_system.h"
#include "platform/kernel/last_error.h"

namespace {

// Set as the description's program version on every save, just before the description becomes
// text.
constexpr const char* kProgVersion = "QimTarvex";

// A name without a folder part lies in the current directory.
std::string FullName(const std::string& file_name) {
  // A name holding any separator or a drive colon is kept as given, so "sub/p.zip" stays relative;
  // only a bare "p.zip" is joined to the current folder.
  if (file_name.find_first_of("\\/:") != std::string::npos) return file_name;
  // The error code keeps current_path from throwing.
  std::error_code error;
  const std::string current = std::filesystem::current_path(error).string();
  std::string folder, refusal;
  // The current folder must convert to the package's code page, or its refusal text is raised.
  if (!SysPathToAnsi(current, folder, refusal)) RaiseError(refusal);
  return CombinePath(folder, file_name);
}

// A party's identifier, refused when empty or when the description would
// read it back otherwise.
void SetIdentifier(CXMLGprSubject& subject, const std::string& identifier) {
  // Both checks run before the subject changes, so a refused identifier leaves the old one in
  // place.
  CValueCheckTool::CheckNotEmpty(identifier, "SubjectIdentifier");
  CheckDescriptionValue(identifier, "SubjectIdentifier");
  subject.SetSubjectIdentifier(identifier);
}

bool FileExists(const std::string& file_name) {
  // A folder of that name counts as missing, so it gets the "does not exist" message.
  const uint32_t attributes = GetFileAttributesA(file_name);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

CTarvexDoc::CTarvexDoc(const ZipLimits& limits) : limits_(limits) {}

CTarvexDoc::~CTarvexDoc() { CloseOnDestroy(); }

bool CTarvexDoc::Open(void* file_name) {
  return Safe([&] {
    // An open package is closed first, and a failed close ends the call with false.
    if (!Close()) return false;
    // The argument must point to a std::string holding the package's file name.
    CValueCheckTool::CheckAssigned(file_name, "FileName");
    // Start runs first so that the description and the work folder exist for OpenFile and
    // BindDocument.
    Start();
    try {
      OpenFile(FullName(*static_cast<const std::string*>(file_name)));
    } catch (...) {
      // Half a package would keep its folder in TMP until it is closed or
      // goes, and a client that ends after the failure would leave it
      // there.
      Reset();
      throw;
    }
    return true;
  });
}

void CTarvexDoc::OpenFile(const std::string& file_name) {
  if (!FileExists(file_name)) RaiseErrorFmt("Файл с пакетом [%s] не существует!", {file_name});
  try {
    // The whole archive is read into memory within the limits, and any refusal is reported as a
    // package format error.
    files_.Assign(COsAbbreviaTool::ReadArchive(file_name, limits_));
  } catch (const Exception& error) {
    RaiseErrorFmt("Неверный формат пакета: ошибка при разархивации [%s]", {error.Message()});
  }
  // What no document or signature names is never used.
  struct Forget {
    CTarvexPackageFiles& files;
    ~Forget() { files.Clear(); }
  } forget{files_};
  if (!files_.Contains(kDescriptionFile)) {
    RaiseErrorFmt("Неверный формат пакета: не найден главный файл [%s]", {kDescriptionFile});
  }
  description_->SetXMLText(files_.Read(kDescriptionFile, true));
  description_->Load();

  CXMLGprExtDocumentCollection& elements = description_->Documents();
  // What opens must save into an archive that opens again.
  CheckFileCount(elements, limits_);
  // A package without documents returns before FlowKind, so its flow type code is never looked up.
  if (elements.Count() == 0) return;
  const uint8_t flow_kind = FlowKind();
  // Each element's type name must equal exactly the table's name for its code under this flow
  // kind.
  for (int i = 0; i < elements.Count(); ++i) {
    const CXMLGprExtDocument* element = elements.Item(i);
    const rTarvexDocType& row = CTarvexTool::DocTypeByCode(flow_kind, element->DocumentTypeCode());
    if (element->DocumentType() != row.name) {
      RaiseErrorFmt("Ожидается наименование типа документа по коду [%s] - [%s], встречено [%s]",
                    {element->DocumentTypeCode(), std::string(row.name), element->DocumentType()});
    }
  }
  CheckDescribedFileNames(elements);
  // What the compressed documents unpack to counts with the entries, from
  // what their archives declare, before any is unpacked.
  std::vector<std::string> compressed;
  // Encrypted documents are left out of the declared-size count, even when marked compressed.
  for (int i = 0; i < elements.Count(); ++i) {
    const CXMLGprExtDocument* element = elements.Item(i);
    if (element->Compressed() && !element->Encrypted()) compressed.push_back(element->FileName());
  }
  files_.CheckUnzippedSize(compressed, limits_);
  // Documents are bound in element order, keeping documents_ aligned with the description; the
  // content check needs the bound document, so it runs after binding.
  for (int i = 0; i < elements.Count(); ++i) {
    documents_.push_back(BindDocument(i, flow_kind, false));
    names_.Add(*documents_.back());
    CheckUnnamedContent(i);
  }
}

void CTarvexDoc::CheckUnnamedContent(int index) const {
  // A document that names no content file opens empty, and a save writes
  // its content under the name it makes then, after the code and the
  // original name's extension: one that no save could write is refused
  // now, as a name the description gives is. Where the archive holds a
  // file of that name, which no one read, the save would put an empty file
  // in its place.
  const CTarvexDocument& document = *documents_[index];
  std::string planned;
  // Nothing is checked when the description names a content file or when no planned name comes
  // back.
  if (!document.Node()->FileName().empty() || !document.PlannedFilename(planned)) return;
  CheckPackageFileName(planned);
  if (files_.Contains(planned)) {
    RaiseErrorFmt(
        "У документа [#%0:d] в описании нет содержимого, а в пакете есть файл [%1:s], который "
        "сохранение заменило бы пустым",
        {index, planned});
  }
}

// Each document gets its own config for its element, but all of them share files_, the verified
// issuers and this object's caches; make_new decides between New for an added element and Open for
// a read one.
std::unique_ptr<CTarvexDocument> CTarvexDoc::BindDocument(int index, uint8_t flow_kind,
                                                          bool make_new) {
  auto config =
      CTarvexPackageConfig::Create(description_->Documents().Item(index), flow_kind, WorkFolder());
  config->SetUseUserStorage(use_user_storage_);
  config->SetFiles(&files_);
  config->SetVerifiedIssuers(&verified_issuers_);
  config->SetCaches(this);
  auto document = std::make_unique<CTarvexDocument>();
  if (make_new) {
    document->New(config.get());
  } else {
    document->Open(config.get());
  }
  return document;
}

// Closing a package that is not open does nothing and still returns true.
bool CTarvexDoc::Close() {
  return Safe([&] {
    if (opened_) Reset();
    return true;
  });
}

// Documents go before the description and the files they were bound to; resetting work_folder_
// gives up the temporary folder.
void CTarvexDoc::Reset() noexcept {
  documents_.clear();
  names_.Clear();
  description_.reset();
  files_.Clear();
  work_folder_.reset();
  opened_ = false;
}

// The argument is ignored.
bool CTarvexDoc::New(void*) {
  return Safe([&] {
    if (!Close()) return false;
    Start();
    return true;
  });
}

void CTarvexDoc::Start() {
  // The folder is the package's only once everything else is made.
  auto folder = std::make_unique<CTempFolder>();
  description_ = CXMLGprExtPackage::Create();
  documents_.clear();
  names_.Clear();
  work_folder_ = std::move(folder);
  opened_ = true;
}

bool CTarvexDoc::SaveAs(const std::string& file_name) {
  return Safe([&] {
    CheckOpened();
    CValueCheckTool::CheckNotEmpty(file_name, "Имя файла");
    // The target's full name is fixed before anything is saved.
    const std::string target = FullName(file_name);
    // Signatures added since the last check may have passed the limit.
    CheckFileCount(description_->Documents(), limits_);
    CheckSavedFileNames(documents_);
    // Once the save has begun, a document whose Save returns false ends the call with false, and
    // no archive is written.
    files_.BeginSave();
    for (const auto& document : documents_) {
      if (!document->Save()) return false;
    }
    description_->SetProgVersion(kProgVersion);
    const std::string description = description_->SaveToText();
    files_.Save(kDescriptionFile, description);
    // Only the files gathered by this save go into the archive.
    WritePackage(target);
    return true;
  });
}

void CTarvexDoc::WritePackage(const std::string& target) const {
  // The new archive is made beside the target and takes its place only
  // when complete; the rename replaces an old package in one step, so a
  // failed or killed save loses no package already there. The archive is
  // flushed to the disk before the rename and the folder after it, so that
  // a power cut after the save leaves the new package, not an empty file.
  const std::string made = target + "." + NewGuidHex() + ".tmp";
  // The temporary file is deleted on every exit; after a successful replace, nothing is left under
  // its name.
  struct RemoveMade {
    const std::string& file;
    ~RemoveMade() { ForceDeleteFile(file); }
  } remove_made{made};
  try {
    COsAbbreviaTool::WriteArchive(made, files_.Saved(), limits_);
  } catch (const Exception& error) {
    RaiseErrorFmt("Не удалось записать файл пакета [%s]: %s", {target, error.Message()});
  }
  // The temporary name adds a fresh GUID, for example "p.zip.<hex>.tmp", so two saves to one
  // target never share a file.
  if (FlushAndReplace(SysPath(made), SysPath(target))) return;
  // The error is read at once, before the attribute query can overwrite it.
  const uint32_t code = GetLastError();
  const uint32_t attributes = GetFileAttributesA(target);
  // A folder standing at the target gets its own message instead of the system's text.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    RaiseErrorFmt("Файл уже существует: продолжение невозможно [%s]", {target});
  }
  RaiseErrorFmt("Не удалось записать файл пакета [%s]: %s", {target, TrimmedSysErrorText(code)});
}

void CTarvexDoc::CheckContentSize(const std::string& name, int64_t before, int64_t after) const {
  // The running total is recomputed with the file's new size: a total of 100 whose file grows from
  // 30 to 50 is checked as 120.
  const std::string error = limits_.FileSizeError(name, after, contents_size_ - before + after);
  if (!error.empty()) RaiseError(error);
}

void CTarvexDoc::CheckOpened() const {
  if (!opened_) RaiseError("Документ не открыт");
}

CXMLGprExtPackage& CTarvexDoc::Description() const {
  CheckOpened();
  return *description_;
}

uint8_t CTarvexDoc::FlowKind() const {
  // The flow kind comes from the description's thread type code, and it raises when no package is
  // open.
  return CTarvexTool::KindByFlowTypeCode(Description().ThreadTypeCode()).flow_kind;
}

uint8_t CTarvexDoc::GetSenderType() const { return Description().Sender().SubjectType(); }

void CTarvexDoc::SetSenderType(uint8_t code) { Description().Sender().SetSubjectType(code); }

const std::string& CTarvexDoc::GetSenderIdentifier() const {
  return Description().Sender().SubjectIdentifier();
}

void CTarvexDoc::SetSenderIdentifier(const std::string& identifier) {
  SetIdentifier(Description().Sender(), identifier);
}

uint8_t CTarvexDoc::GetReceiverType() const { return Description().Receiver().SubjectType(); }

void CTarvexDoc::SetReceiverType(uint8_t code) { Description().Receiver().SetSubjectType(code); }

const std::string& CTarvexDoc::GetReceiverIdentifier() const {
  return Description().Receiver().SubjectIdentifier();
}

void CTarvexDoc::SetReceiverIdentifier(const std::string& identifier) {
  SetIdentifier(Description().Receiver(), identifier);
}

int CTarvexDoc::GetDocTransactType() const {
  return CTarvexTool::TransactionNumber(FlowKind(), Description().TransactTypeCode()).number;
}

void CTarvexDoc::SetDocTransactType(int number) {
  CXMLGprExtPackage& description = Description();
  // Both lookups run before anything is set, and the flow type is derived from the transaction, so
  // the thread and transaction fields always come from one number.
  const rTarvexTransactType& transaction = CTarvexTool::TransactionByNumber(number);
  const rTarvexThreadType& flow = CTarvexTool::FlowTypeByTransaction(number);
  description.SetThreadType(flow.name);
  description.SetThreadTypeCode(flow.code);
  description.SetTransactType(transaction.name);
  description.SetTransactTypeCode(transaction.code);
}

int CTarvexDoc::GetFileCount() const {
  CheckOpened();
  return static_cast<int>(documents_.size());
}

CTarvexDocument* CTarvexDoc::Document(int index, const char* argument) const {
  // GetFileCount checks that a package is open; with no documents the range is 0..-1, so every
  // index is refused.
  CValueCheckTool::CheckIntRange(index, 0, GetFileCount() - 1, argument);
  return documents_[index].get();
}

CTarvexSignature* CTarvexDoc::Signature(int file_index, int signature_index) const {
  const CTarvexDocument* document = Document(file_index, "iFileIndex");
  // The argument names match those of the public interface.
  CValueCheckTool::CheckIntRange(signature_index, 0, document->GetSignatureCount() - 1,
                                 "iSignaturesCount");
  return document->GetSignature(signature_index);
}

CTarvexDocument* CTarvexDoc::GetFile(int index) const { return Document(index, "FileIndex"); }

CTarvexDocument* CTarvexDoc::AddFile() {
  return Safe([&]() -> CTarvexDocument* {
    CXMLGprExtDocumentCollection& elements = Description().Documents();
    const uint8_t flow_kind = FlowKind();
    // The count, raised by one, is checked together with the signature files before anything is
    // added.
    CheckFileCount(int64_t{elements.Count()} + 1, names_.SignatureFiles(), limits_);
    // The element must exist before binding, which finds it at the last index; it is deleted again
    // if binding throws.
    elements.Add();
    try {
      documents_.push_back(BindDocument(elements.Count() - 1, flow_kind, true));
    } catch (const Exception&) {
      elements.Delete(elements.Count() - 1);
      throw;
    }
    names_.Add(*documents_.back());
    return documents_.back().get();
  });
}

void CTarvexDoc::CheckFileNames() {
  CheckOpened();
  // The walk of every name runs only to name a clash the index found.
  if (names_.Clashes()) CheckSavedFileNames(documents_);
}

void CTarvexDoc::SetDocumentFilename(CTarvexDocument* document, const std::string& name) {
  ChangeChecked(document->Node()->FileName(), name,
                [&](const std::string& value) { document->SetFilename(value); });
}

void CTarvexDoc::SetDocumentCode(CTarvexDocument* document, const std::string& code) {
  ChangeChecked(document->GetDocumentCode(), code,
                [&](const std::string& value) { document->SetDocumentCode(value); });
}

// before is a copy made before set runs, so the old value can be restored when the name check
// refuses the new one.
void CTarvexDoc::ChangeChecked(std::string before, const std::string& value,
                               const std::function<void(const std::string&)>& set) {
  set(value);
  try {
    CheckFileNames();
  } catch (const Exception&) {
    set(before);
    throw;
  }
}

bool CTarvexDoc::DeleteFile(int index) {
  return Safe([&] {
    CTarvexDocument* document = Document(index, "iFileIndex");
    // Signatures and the name index go first; the document and its element are then erased at one
    // index, keeping both lists aligned.
    document->DeleteSignatures();
    names_.Remove(*document);
    documents_.erase(documents_.begin() + index);
    description_->Documents().Delete(index);
    return true;
  });
}

int CTarvexDoc::GetFileSignatureCount(int file_index) const {
  return Document(file_index, "iFileIndex")->GetSignatureCount();
}

CTarvexSignature* CTarvexDoc::GetFileSignature(int file_index, int signature_index) const {
  return Signature(file_index, signature_index);
}

int CTarvexDoc::GetFileResignCount(int file_index, int signature_index) const {
  return Signature(file_index, signature_index)->GetResignCount();
}

CTarvexSignature* CTarvexDoc::GetFileResign(int file_index, int signature_index,
                                            int resign_index) const {
  const CTarvexSignature* signature = Signature(file_index, signature_index);
  CValueCheckTool::CheckIntRange(resign_index, 0, signature->GetResignCount() - 1,
                                 "iResignaturesCount");
  return signature->GetResign(resign_index);
}

bool CTarvexDoc::DeleteFileSignatures(int file_index) {
  return Safe([&] {
    Document(file_index, "iFileIndex")->DeleteSignatures();
    return true;
  });
}

bool CTarvexDoc::DeleteFileSignature(int file_index, int signature_index) {
  return Safe([&] {
    // Called only for its range checks, with the result discarded.
    Signature(file_index, signature_index);
    documents_[file_index]->DeleteSignature(signature_index);
    return true;
  });
}

bool CTarvexDoc::DeleteFileResignatures(int file_index, int signature_index) {
  return Safe([&] {
    Signature(file_index, signature_index)->ClearResignatures();
    return true;
  });
}

CTarvexDocument* CTarvexDoc::FindByName(const std::string& original_name) {
  CheckOpened();
  // Raises when no document has that original name, so it never returns null.
  if (CTarvexDocument* document = names_.FindByOriginalName(original_name)) return document;
  RaiseErrorFmt("Документ с именем [%s] не найден", {original_name});
}

bool CTarvexDoc::SignFile(const std::string& original_name, CTarvexKey* key) {
  return Safe([&] {
    CheckOpened();
    CValueCheckTool::CheckNotEmpty(original_name, "Filename");
    CValueCheckTool::CheckAssigned(key, "pKey");
    FindByName(original_name)->Sign(key);
    return true;
  });
}

bool CTarvexDoc::ReSignFile(const std::string& original_name, CTarvexKey* key) {
  return Safe([&] {
    CheckOpened();
    CValueCheckTool::CheckNotEmpty(original_name, "Filename");
    CValueCheckTool::CheckAssigned(key, "pKey");
    FindByName(original_name)->Resign(key);
    return true;
  });
}

bool CTarvexDoc::Encrypt(CTarvexKey* key) {
  return Safe([&] {
    CheckOpened();
    CValueCheckTool::CheckAssigned(key, "pKey");
    // A refusal takes back what this call encrypted, so that the package
    // stays as it was.
    std::vector<CTarvexDocument*> encrypted;
    // Only documents that this call turned from plain to encrypted are recorded, so an undo leaves
    // documents that were already encrypted untouched.
    encrypted.reserve(documents_.size());
    try {
      for (const auto& document : documents_) {
        const bool before = document->IsEncrypted();
        document->Encrypt(key);
        if (!before && document->IsEncrypted()) encrypted.push_back(document.get());
      }
    } catch (...) {
      for (CTarvexDocument* document : encrypted) document->UndoEncrypt();
      throw;
    }
    return true;
  });
}

bool CTarvexDoc::Decrypt() {
  return Safe([&] {
    CheckOpened();
    for (const auto& document : documents_) {
      // Documents that are not encrypted are skipped, so decrypting a plain package changes
      // nothing.
      if (document->IsEncrypted()) document->Decrypt();
    }
    return true;
  });
}
