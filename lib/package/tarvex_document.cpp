/*
 * Implements one document of the transport package: content bytes kept in memory, bound to a
 * "документ" element of the description through a package configuration. Open or New must bind a
 * configuration whose node is a document element before anything else; until then, and after
 * Close, CheckedNode raises for every call that needs the element. Every change of the content
 * goes through ReplaceContent, which asks the package whether the new size fits, reports the
 * resize so the package's total stays right, and drops the cached deflated bytes and prepared
 * check data. The element's compressed and encrypted flags say what the content is; plain_content_
 * keeps the plain bytes only while the content is not plain. Each signature is a CTarvexSignature
 * bound to its own element through a copy of this configuration.
 */
#include "lib/package/tarvex_document.h"

#include <thread>

#include "lib/crypto/crypt_object.h"
#include "lib/crypto/crypt_tool.h"
#include "lib/foundation/errors.h"
#include "lib/foundation/file_routines.h"
#include "lib/foundation/guid_routines.h"
#include "lib/foundation/path_routines.h"
#include "lib/foundation/str_array.h"
#include "lib/foundation/value_check_tool.h"
#include "lib/package/description_text.h"
#include "lib/package/os_abbrevia_tool.h"
#include "lib/package/tarvex_crypto_tool.h"
#include "lib/package/tarvex_file_names.h"
#include "lib/package/tarvex_key.h"
#include "lib/package/tarvex_package_config.h"
#include "lib/package/tarvex_signature.h"
#include "lib/package/tarvex_tool.h"
#include "lib/package/xml_gpr_document.h"
#include "lib/package/xml_gpr_signature.h"
#include "lib/package/zip_codec.h"

namespace {

// A copy of `config` bound to `node` instead of its own node.
std::unique_ptr<CTarvexPackageConfig> ConfigFor(const CTarvexPackageConfig& config,
                                                CXMLClass* node) {
  auto copy = CTarvexPackageConfig::CreateEmpty();
  copy->Assign(config);
  // The node is set after Assign, so that the copy keeps the given node whatever Assign brings
  // over.
  copy->SetNode(node);
  return copy;
}

// The name part of a path: after the last separator or drive colon.
std::string NamePart(const std::string& path) {
  // For example, "C:\in/a.txt" and "C:a.txt" both give "a.txt"; a path with no separator or colon
  // is returned whole.
  const size_t last = path.find_last_of("\\/:");
  return last == std::string::npos ? path : path.substr(last + 1);
}

// The extension of the name part with its dot; empty when it has none.
std::string ExtensionOf(const std::string& path) {
  const std::string name = NamePart(path);
  // Only the name part is searched, so a dot in a folder does not count: "a.tar.gz" gives ".gz",
  // "README" gives "", and ".cfg" gives ".cfg".
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

// The content file name a document of that type is given.
std::string MadeFilename(const rTarvexDocType& row, const CXMLGprExtDocument& node) {
  // With stem "S", code "C1" and original name "x.pdf" this gives "S_C1.pdf"; an original name
  // without an extension gives "S_C1".
  return Format("%s_%s%s",
                {std::string(row.stem), node.DocumentCode(), ExtensionOf(node.OriginalFileName())});
}

}  // namespace

// Whether cryptography is available is read once here; every signing, checking, encrypting and
// decrypting call depends on this value.
CTarvexDocument::CTarvexDocument()
    : config_(CTarvexPackageConfig::CreateEmpty()),
      cryptography_ok_(CTarvexCryptoTool::IsCryptographyOk()) {}

CTarvexDocument::~CTarvexDocument() { CloseOnDestroy(); }

bool CTarvexDocument::Open(void* config) {
  return Safe([&] {
    // An opened document returns true without taking the new configuration; the Close below resets
    // what a former binding left behind.
    if (IsOpened()) return true;
    if (!Close()) return false;
    CValueCheckTool::CheckAssigned(config, "config");
    Bind(*static_cast<CTarvexPackageConfig*>(config));
    // Content is read only when the element names a file; compressed plain content is then
    // unzipped, while encrypted content stays as read.
    if (!node_->FileName().empty()) {
      ReplaceContent(config_->ReadFile(node_->FileName(), true));
      Unpack();
    }
    for (int i = 0; i < node_->Signatures().Count(); ++i) {
      CXMLGprExtSignature* element = node_->Signatures().Item(i);
      // The owner is set before the signature opens, so that it opens with its document known.
      element->SetOwner(node_);
      signatures_.push_back(std::make_unique<CTarvexSignature>());
      if (!signatures_.back()->Open(ConfigFor(*config_, element).get())) return false;
    }
    // After unpacking, a plain document keeps no second copy of its bytes.
    RefreshPlainContent();
    return true;
  });
}

bool CTarvexDocument::Close() {
  return Safe([&] {
    // The plain content outlives the binding; while the content was plain,
    // it was the content itself.
    if (node_ != nullptr && IsPlain()) plain_content_ = std::move(content_);
    // Emptying the content reports its size as freed, so the package's total drops by counted_.
    ReplaceContent(std::string());
    node_ = nullptr;
    signatures_.clear();
    return true;
  });
}

bool CTarvexDocument::New(void* config) {
  return Safe([&] {
    // Unlike Open, an opened document is refused rather than left as it was.
    if (IsOpened()) RaiseError("Документ уже открыт, операция невозможна");
    CValueCheckTool::CheckAssigned(config, "config");
    Bind(*static_cast<CTarvexPackageConfig*>(config));
    // A code the element already has is kept; only an empty one gets a new GUID in hex.
    if (node_->DocumentCode().empty()) node_->SetDocumentCode(NewGuidHex());
    return true;
  });
}

void CTarvexDocument::Bind(const CTarvexPackageConfig& config) {
  // A node of another class casts to null and is refused like a missing one.
  auto* node = dynamic_cast<CXMLGprExtDocument*>(config.Node());
  CValueCheckTool::CheckAssigned(node, "Node", "config");
  config_->Assign(config);
  node_ = node;
}

bool CTarvexDocument::Save() {
  return Safe([&] {
    // GetFilename may make and store the name first; deflated bytes prepared while signing are
    // handed over so the write need not deflate again.
    config_->WriteFile(GetFilename(), content_, packing_ ? &*packing_ : nullptr);
    for (const auto& signature : signatures_) {
      if (!signature->Save()) return false;
    }
    return true;
  });
}

int CTarvexDocument::GetDocType() const {
  return CTarvexTool::DocTypeByCode(config_->FlowKind(), CheckedNode().DocumentTypeCode()).number;
}

void CTarvexDocument::SetDocType(int number) {
  CXMLGprExtDocument& node = CheckedNode();
  const rTarvexDocType& row = CTarvexTool::DocTypeByNumber(config_->FlowKind(), number);
  node.SetDocumentType(row.name);
  node.SetDocumentTypeCode(row.code);
  // The type code is part of a made file name, so the package's name checks are told of the
  // change.
  config_->NamesChanged();
}

const std::string& CTarvexDocument::GetContentType() const { return CheckedNode().ContentType(); }

void CTarvexDocument::SetContentType(const std::string& type) {
  CXMLGprExtDocument& node = CheckedNode();
  CheckDescriptionValue(type, "ContentType");
  node.SetContentType(type);
}

const std::string& CTarvexDocument::GetDocumentCode() const { return CheckedNode().DocumentCode(); }

void CTarvexDocument::SetDocumentCode(const std::string& code) {
  CXMLGprExtDocument& node = CheckedNode();
  // The code goes into the made file name, so it must be valid as part of a file name.
  CheckFileNamePart(code, "DocumentCode");
  node.SetDocumentCode(code);
  config_->NamesChanged();
}

const std::string& CTarvexDocument::GetOriginalFilename() const {
  return CheckedNode().OriginalFileName();
}

void CTarvexDocument::SetOriginalFilename(const std::string& path) {
  CXMLGprExtDocument& node = CheckedNode();
  // Only the name part is kept: "C:\in\a.pdf" is stored as "a.pdf".
  const std::string name = NamePart(path);
  CheckOriginalExtension(name, ExtensionOf(name));
  CheckDescribedName(name);
  node.SetOriginalFileName(name);
  config_->NamesChanged();
}

std::string CTarvexDocument::GetFilename() {
  CXMLGprExtDocument& node = CheckedNode();
  // A made name is stored in the element, so later changes of the code or type no longer change
  // it; PlannedFilename gives the same name without storing it.
  if (node.FileName().empty()) {
    node.SetFileName(MadeFilename(
        CTarvexTool::DocTypeByCode(config_->FlowKind(), node.DocumentTypeCode()), node));
  }
  return node.FileName();
}

bool CTarvexDocument::PlannedFilename(std::string& name) const {
  const CXMLGprExtDocument& node = CheckedNode();
  if (!node.FileName().empty()) {
    name = node.FileName();
    return true;
  }
  const rTarvexDocType* row =
      CTarvexTool::FindDocTypeByCode(config_->FlowKind(), node.DocumentTypeCode());
  // An unknown type code gives false and leaves `name` as it was.
  if (row == nullptr) return false;
  name = MadeFilename(*row, node);
  return true;
}

void CTarvexDocument::SetFilename(const std::string& name) {
  CheckedNode().SetFileName(name);
  config_->NamesChanged();
}

bool CTarvexDocument::IsCompressed() const { return CheckedNode().Compressed(); }

bool CTarvexDocument::IsEncrypted() const { return CheckedNode().Encrypted(); }

void CTarvexDocument::SetContent(std::string bytes) {
  CXMLGprExtDocument& node = CheckedNode();
  ReplaceContent(std::move(bytes));
  // New bytes count as plain: the old plain copy and both flags are dropped.
  plain_content_.clear();
  node.SetCompressed(false);
  node.SetEncrypted(false);
}

void CTarvexDocument::Sign(CTarvexKey* key) {
  Safe([&] {
    CheckCryptography("подписание");
    CValueCheckTool::CheckAssigned(key, "pKey");
    if (CheckedNode().Encrypted()) RaiseError("Нельзя подписывать зашифрованный документ");
    // The content is unzipped first, so the signature covers the uncompressed bytes.
    Unpack();
    // A key already signing this document is refused, matched by SHA-1, before any signing work.
    for (const auto& signature : signatures_) {
      if (signature->Key().Sha1() == key->Sha1()) {
        RaiseErrorFmt("Подпись [%s] уже имеется под этим документом", {key->SubjectCN()});
      }
    }
    CValueCheckTool::CheckAssigned(key->CertContext, "CertContext", "pKey");
    const CCryptCertificate certificate(key->CertContext);
    AddSignBytes(SignAndPack(certificate), key->SignRole);
  });
}

std::string CTarvexDocument::SignAndPack(const CCryptCertificate& certificate) {
  // Content already deflated, or smaller than kPackWhileSigning, is signed without deflating
  // alongside.
  if (packing_ || content_.size() < kPackWhileSigning) {
    return CCryptTool::SignMessage(&certificate, content_, 0);
  }
  // The content is deflated for the save on the other cores while it is
  // hashed and signed here; the threads end before the call does.
  ZipPacking packing;
  bool packed = false;
  // Both threads only read content_; the packing and the flag are written by this thread alone and
  // read only after the join.
  std::thread deflating([&] {
    try {
      packing.smaller = DeflateSmaller(content_, packing.deflated, true);
      packed = true;
    } catch (...) {
      // The save deflates it itself.
    }
  });
  std::string signature;
  try {
    signature = CCryptTool::SignMessage(&certificate, content_, 0);
  } catch (...) {
    // The thread is joined before the error goes on: a joinable std::thread destroyed during
    // unwinding calls std::terminate, and the lambda refers to locals of this call.
    deflating.join();
    throw;
  }
  deflating.join();
  // Deflated bytes are kept only when deflating finished; a failure of it leaves packing_ empty.
  if (packed) packing_ = std::move(packing);
  return signature;
}

void CTarvexDocument::CheckContentSize(int64_t size) const {
  // Only growth is checked: with counted_ 100, a new size of 80 returns at once.
  if (size <= counted_) return;
  const CXMLGprExtDocument& node = CheckedNode();
  const std::string& name =
      node.OriginalFileName().empty() ? node.FileName() : node.OriginalFileName();
  config_->CheckContentSize(name, counted_, size);
}

void CTarvexDocument::ReplaceContent(std::string bytes) {
  const auto size = static_cast<int64_t>(bytes.size());
  // The size is checked before the bytes move, so a refusal leaves content and counts as they
  // were.
  CheckContentSize(size);
  content_ = std::move(bytes);
  // With counted_ 100 and a new size 150, the package's total grows by 50.
  config_->ContentResized(counted_, size);
  counted_ = size;
  packing_.reset();
  // Deflated bytes and prepared check data describe the old bytes, so both are dropped.
  prepared_.reset();
}

void CTarvexDocument::Resign(CTarvexKey* key) {
  Safe([&] {
    CheckCryptography("переподписание");
    CValueCheckTool::CheckAssigned(key, "pKey");
    // Every signature countersigns with the key; a failure of one stops the rest.
    for (const auto& signature : signatures_) signature->Resign(key);
  });
}

void CTarvexDocument::AddSign(const std::string& signature, uint8_t role) {
  Safe([&] {
    CValueCheckTool::CheckNotEmpty(signature, "sSignatureContent");
    AddSignBytes(signature, role);
  });
}

void CTarvexDocument::AddSignBytes(const std::string& signature, uint8_t role) {
  CXMLGprExtDocument& node = CheckedNode();
  TarvexSignerInfo signer;
  // Without cryptography the signer is not read, so neither duplicates are refused nor the key's
  // fields filled.
  if (cryptography_ok_) {
    signer = CTarvexCryptoTool::GetSignerInfo(signature);
    for (const auto& existing : signatures_) {
      if (existing->Key().Sha1() == signer.Sha1) {
        RaiseErrorFmt("Добавляемая подпись [%s] уже имеется под документом", {signer.SubjectCN});
      }
    }
  }
  CXMLGprExtSignature* element = node.Signatures().Add();
  // A new signature element adds a ".p7s" file, so the package's name and count checks are told.
  config_->NamesChanged();
  element->SetOwner(node_);
  element->SetRole(role);
  auto added = std::make_unique<CTarvexSignature>();
  if (!added->New(ConfigFor(*config_, element).get())) return;
  added->SetContent(signature);
  if (cryptography_ok_) {
    CTarvexKey& key = added->Key();
    key.SetSha1(signer.Sha1);
    key.SetCertificateBody(signer.CertificateBody);
    key.SetSubjectCN(signer.SubjectCN);
    key.SetSubject(signer.Subject);
    key.SetIssuer(signer.Issuer);
    key.SignRole = role;
  }
  signatures_.push_back(std::move(added));
}

void CTarvexDocument::DeleteSignatures() {
  Safe([&] {
    CXMLGprExtDocument& node = CheckedNode();
    // Countersignatures are cleared before the signature objects go, then the elements.
    for (const auto& signature : signatures_) signature->ClearResignatures();
    signatures_.clear();
    node.Signatures().Clear();
    config_->NamesChanged();
  });
}

void CTarvexDocument::DeleteSignature(int index) {
  Safe([&] {
    CXMLGprExtDocument& node = CheckedNode();
    // With no signatures the range is 0 to -1, so every index is refused.
    CValueCheckTool::CheckIntRange(index, 0, GetSignatureCount() - 1, "iIndex");
    signatures_[index]->ClearResignatures();
    // Object and element are erased at the same index, keeping signature i bound to element i.
    signatures_.erase(signatures_.begin() + index);
    node.Signatures().Delete(index);
    config_->NamesChanged();
  });
}

void CTarvexDocument::CheckSign(bool download, bool check_revocation) {
  Safe([&] {
    CheckCryptography("Проверка подписи");
    if (CheckedNode().Encrypted()) {
      RaiseError(
          "Нельзя проверить подпись под зашифрованным документом. Необходимо предварительно его "
          "расшифровать");
    }
    // Lets the package prepare its documents' checks at the first check, which prepared_ below may
    // then hold.
    config_->PrepareChecks();
    CStrArray signers;
    signers.OwnsObjects = StrArrayOwnership::Destroy;
    for (size_t i = 0; i < signatures_.size(); ++i) {
      try {
        CTarvexCryptoTool::CheckSignatureEx(config_->UseUserStorage(), content_, check_revocation,
                                            download, &signers, signatures_[i]->Content(),
                                            config_->VerifiedIssuers(),
                                            prepared_ ? &*prepared_ : nullptr);
      } catch (const Exception& error) {
        // The number in the message is the zero-based position of the signature.
        RaiseErrorFmt("Ошибка при проверке подписи [#%d]: %s", {i, error.Message()});
      }
      signatures_[i]->CheckResignatures(download, check_revocation);
    }
  });
}

bool CTarvexDocument::ChecksWanted(std::vector<std::string_view>& signatures) const {
  // Nothing is asked for an unbound, already prepared, encrypted, empty or unsigned document.
  if (node_ == nullptr || prepared_ || node_->Encrypted() || content_.empty() ||
      signatures_.empty()) {
    return false;
  }
  signatures.clear();
  for (const auto& signature : signatures_) signatures.push_back(signature->Content());
  return true;
}

void CTarvexDocument::Encrypt(CTarvexKey* key) {
  Safe([&] {
    CheckCryptography("шифрование");
    CValueCheckTool::CheckAssigned(key, "pKey");
    CXMLGprExtDocument& node = CheckedNode();
    // A type not encrypted for the receiver, or a document already encrypted, is left unchanged
    // without an error.
    if (!CTarvexTool::DocTypeByCode(config_->FlowKind(), node.DocumentTypeCode()).encrypt) return;
    if (node.Encrypted()) return;
    // An envelope is longer than the content it holds: content the package
    // could not hold one byte more of is refused before it is encrypted.
    CheckContentSize(static_cast<int64_t>(content_.size()) + 1);
    std::string encrypted =
        key->CertificateBody().empty()
            ? CTarvexCryptoTool::EncryptBySha1(config_->UseUserStorage(), content_, key->Sha1())
            : CTarvexCryptoTool::EncryptByCertificate(content_, key->CertificateBody());
    // The envelope is refused before the plain bytes move, so that a
    // refusal leaves the document as it was; then nothing can fail.
    CheckContentSize(static_cast<int64_t>(encrypted.size()));
    // The plain bytes stay as the plain content.
    plain_content_ = std::move(content_);
    ReplaceContent(std::move(encrypted));
    node.SetEncrypted(true);
  });
}

void CTarvexDocument::UndoEncrypt() noexcept {
  // The plain bytes are shorter than the envelope now counted, so the size check returns at once
  // and nothing here can raise.
  ReplaceContent(std::move(plain_content_));
  // A moved-from string is valid but unspecified, so it is cleared explicitly.
  plain_content_.clear();
  node_->SetEncrypted(false);
}

void CTarvexDocument::Decrypt() {
  Safe([&] {
    CheckCryptography("расшифрование");
    CXMLGprExtDocument& node = CheckedNode();
    if (node.Encrypted()) {
      // Decrypted and unpacked aside, so that a failure of either leaves
      // the content and the flags as they were.
      std::string plain = CTarvexCryptoTool::Decrypt(config_->UseUserStorage(), content_);
      // Content compressed before encrypting is unzipped after it, both into the local string.
      if (node.Compressed()) plain = COsAbbreviaTool::UnzipString(plain);
      ReplaceContent(std::move(plain));
      node.SetEncrypted(false);
      node.SetCompressed(false);
    }
    // An unencrypted document still drops a plain copy it no longer needs.
    RefreshPlainContent();
  });
}

void CTarvexDocument::Unpack() {
  CXMLGprExtDocument& node = CheckedNode();
  // Encrypted bytes cannot be unzipped; the compressed flag stays for Decrypt to handle.
  if (node.Encrypted() || !node.Compressed()) return;
  ReplaceContent(COsAbbreviaTool::UnzipString(content_));
  node.SetCompressed(false);
}

void CTarvexDocument::RefreshPlainContent() {
  // Plain content is the content itself: no second copy is kept.
  if (IsPlain()) plain_content_.clear();
}

bool CTarvexDocument::IsPlain() const {
  const CXMLGprExtDocument& node = CheckedNode();
  return !node.Compressed() && !node.Encrypted();
}

const std::string& CTarvexDocument::PlainContent() const {
  // While bound and plain the content itself is returned; otherwise the kept copy, which after
  // Close is the last plain content.
  return node_ != nullptr && IsPlain() ? content_ : plain_content_;
}

CXMLGprExtDocument& CTarvexDocument::CheckedNode() const {
  // Every use of the element passes here, so an unbound document raises instead of using a null
  // node.
  if (node_ == nullptr) RaiseError("Документ не открыт");
  return *node_;
}

void CTarvexDocument::CheckCryptography(const char* operation) const {
  // The operation's name goes into the message so the refusal says what needed cryptography.
  if (!cryptography_ok_) {
    RaiseErrorFmt("Не установлен СКЗИ КриптоПро, который требуется для операции: %s",
                  {std::string(operation)});
  }
}
