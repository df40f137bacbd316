/*
 * Checks that a package's files and document codes never clash, and counts the files a save
 * writes. FileNames maps each file name to the owner that took it first and raises when a second
 * owner comes. DocumentCodes does the same for document codes, keyed by the document's index.
 * CheckDescribedFileNames feeds both with the names as the description holds them.
 * CheckSavedFileNames feeds them with the names a save will write, numbered by
 * ForEachSavedSignature in the same "%s_%d.p7s" scheme that CTarvexSignature::GetFileName uses.
 * CheckFileCount adds up the description, the documents and every nested signature file and
 * compares the sum with the archive's entry limit.
 */
#include "lib/package/tarvex_file_names.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "lib/foundation/errors.h"
#include "lib/package/os_abbrevia_tool.h"
#include "lib/package/package_description_file.h"
#include "lib/package/tarvex_document.h"
#include "lib/package/xml_gpr_document.h"
#include "lib/package/xml_gpr_signature.h"
#include "platform/kernel/escaped_text.h"

namespace {

// The description's file is registered first under this owner, so a content or signature that
// reuses its name is reported against it.
constexpr const char* kDescriptionOwner = "описание пакета";

// The index is the 0-based position in the document list, as in the messages of DocumentCodes.
std::string ContentOwner(int index) { return Format("содержимое документа [#%d]", {index}); }

std::string SignatureOwner(int index) { return Format("подпись документа [#%d]", {index}); }

// Names with the owner that took each.
class FileNames {
 public:
  void Add(const std::string& name, const std::string& owner) {
    // emplace keeps the first owner on a duplicate, so the message names the owners in the order
    // they were added.
    const auto [found, added] = owners_.emplace(name, owner);
    if (!added) Clash(name, found->second, owner);
  }

 private:
  [[noreturn]] static void Clash(const std::string& name, const std::string& first,
                                 const std::string& second) {
    RaiseErrorFmt("Файл [%0:s] назван дважды: %1:s и %2:s", {name, first, second});
  }

  std::unordered_map<std::string, std::string> owners_;
};

class DocumentCodes {
 public:
  void Add(const std::string& code, int index) {
    // Documents still without a code are not compared; WriteXML gives each of them a new code when
    // it is written.
    if (code.empty()) return;
    const auto [found, added] = indexes_.emplace(code, index);
    if (!added) {
      RaiseErrorFmt("Документы [#%0:d] и [#%1:d] имеют один идентификатор документа [%2:s]",
                    {found->second, index, code});
    }
  }

 private:
  std::unordered_map<std::string, int> indexes_;
};

// A file named by two signatures would open as two signatures of one
// signer, and save as two files of the same bytes.
void AddDescribedSignatures(FileNames& names, CXMLGprExtSignatureCollection& signatures,
                            const std::string& owner) {
  // Recurses with the same owner, so a clash between a signature and one of its own
  // countersignatures is caught. A signature with no file name is skipped, but its
  // countersignatures are still visited.
  for (int i = 0; i < signatures.Count(); ++i) {
    CXMLGprExtSignature* signature = signatures.Item(i);
    if (!signature->FileName().empty()) names.Add(signature->FileName(), owner);
    AddDescribedSignatures(names, signature->Resigns(), owner);
  }
}

}  // namespace

void ForEachSavedSignature(CXMLGprExtSignatureCollection& signatures, const std::string& base,
                           const std::function<void(const std::string&)>& take) {
  for (int i = 0; i < signatures.Count(); ++i) {
    // The name is passed on before recursing, so an owner comes before its own. Example: the
    // second signature of "a.xml" is "a.xml_2.p7s", and its first countersignature is
    // "a.xml_2.p7s_1.p7s".
    const std::string name = Format("%s_%d.p7s", {base, i + 1});
    take(name);
    ForEachSavedSignature(signatures.Item(i)->Resigns(), name, take);
  }
}

int64_t SignatureFileCount(CXMLGprExtSignatureCollection& signatures) {
  // The direct signatures, plus each one's countersignatures counted recursively. Example: two
  // signatures, the first with one countersignature, give 2 + 1 + 0 = 3.
  int64_t count = signatures.Count();
  for (int i = 0; i < signatures.Count(); ++i)
    count += SignatureFileCount(signatures.Item(i)->Resigns());
  return count;
}

void CheckFileCount(CXMLGprExtDocumentCollection& documents, const ZipLimits& limits) {
  int64_t signature_count = 0;
  for (int i = 0; i < documents.Count(); ++i) {
    signature_count += SignatureFileCount(documents.Item(i)->Signatures());
  }
  CheckFileCount(documents.Count(), signature_count, limits);
}

void CheckFileCount(int64_t document_count, int64_t signature_count, const ZipLimits& limits) {
  // The 1 is the description file. Example: 3 documents with 4 signature files make 8 files, which
  // is refused when limits.entries is 7.
  const int64_t files = 1 + document_count + signature_count;
  const int64_t limit = limits.entries;
  if (files > limit) {
    RaiseErrorFmt(
        "Число файлов пакета [%0:d] превышает предел [%1:d]: описание, документов [%2:d], "
        "подписей [%3:d]",
        {files, limit, document_count, signature_count});
  }
}

void CheckOriginalExtension(const std::string& name, const std::string& extension) {
  for (const char c : extension) {
    // Each byte is tested on its own against the control test and the reserved set; the message
    // shows both the name and the character escaped.
    if (IsControlByte(c) || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
      RaiseErrorFmt("Недопустимое имя файла [%0:s]: расширение содержит символ [%1:s]",
                    {Escaped(name), Escaped(std::string(1, c))});
    }
  }
  // An empty extension passes. This test runs after the character loop, so a reserved character is
  // reported before a trailing blank or dot.
  if (!extension.empty() && (extension.back() == ' ' || extension.back() == '.')) {
    RaiseErrorFmt("Недопустимое имя файла [%s]: расширение оканчивается пробелом или точкой",
                  {Escaped(name)});
  }
}

void CheckDescribedFileNames(CXMLGprExtDocumentCollection& documents) {
  DocumentCodes codes;
  FileNames names;
  names.Add(kPackageDescriptionFile, kDescriptionOwner);
  // Codes and content names come in the first pass and signature names in a second pass. Every
  // content name is therefore registered before any signature name, so a content file is named as
  // the first owner when it clashes with a signature.
  for (int i = 0; i < documents.Count(); ++i) {
    const CXMLGprExtDocument* document = documents.Item(i);
    codes.Add(document->DocumentCode(), i);
    if (!document->FileName().empty()) names.Add(document->FileName(), ContentOwner(i));
  }
  for (int i = 0; i < documents.Count(); ++i) {
    AddDescribedSignatures(names, documents.Item(i)->Signatures(), SignatureOwner(i));
  }
}

void CheckSavedFileNames(const std::vector<std::unique_ptr<CTarvexDocument>>& documents) {
  DocumentCodes codes;
  FileNames names;
  names.Add(kPackageDescriptionFile, kDescriptionOwner);
  for (size_t i = 0; i < documents.size(); ++i) {
    const int index = static_cast<int>(i);
    CXMLGprExtDocument* node = documents[i]->Node();
    codes.Add(node->DocumentCode(), index);
    std::string content;
    // The code was added above, so a document whose content name cannot be made still takes part
    // in the code check; only its file names are left out.
    if (!documents[i]->PlannedFilename(content)) continue;
    names.Add(content, ContentOwner(index));
    const std::string owner = SignatureOwner(index);
    // These names come from the planned content name and the position in each list, not from the
    // names stored in the elements.
    ForEachSavedSignature(node->Signatures(), content,
                          [&](const std::string& name) { names.Add(name, owner); });
  }
}
