/*
 * Reads and writes the "документ" element of the transport description. Its attributes hold the
 * type, the type code, the content type, the compressed and encrypted flags, the code and the
 * original name. An optional "содержимое" child carries the content file name, and the signature
 * list follows. ReadXML goes through the length-checking setters for the type, type code, content
 * type and code, so an element whose values have the wrong length is refused on reading. Create
 * builds the object and then calls Init, which gets the signature collection through
 * CreateSignatureCollection. CXMLGprExtDocument supplies its own signature collection and its own
 * file-name rule, CheckPackageFileName.
 */
#include "lib/package/xml_gpr_document.h"

#include "lib/foundation/guid_routines.h"
#include "lib/foundation/value_check_tool.h"
#include "lib/package/description_text.h"

namespace {
constexpr const char* kDocument = "документ";
constexpr const char* kContent = "содержимое";
constexpr const char* kTypeCode = "кодТипаДокумента";
constexpr const char* kType = "типДокумента";
constexpr const char* kContentType = "типСодержимого";
constexpr const char* kCompressed = "сжат";
constexpr const char* kEncrypted = "зашифрован";
constexpr const char* kCode = "идентификаторДокумента";
constexpr const char* kOriginalName = "исходноеИмяФайла";
constexpr const char* kFileName = "имяФайла";
}  // namespace

std::unique_ptr<CXMLGprDocument> CXMLGprDocument::Create() {
  std::unique_ptr<CXMLGprDocument> document(new CXMLGprDocument());
  // Init runs after construction rather than in the constructor, so that CreateSignatureCollection
  // reaches the derived family's version.
  document->Init();
  return document;
}

void CXMLGprDocument::Init() { signatures_ = CreateSignatureCollection(); }

std::unique_ptr<CXMLGprSignatureCollection> CXMLGprDocument::CreateSignatureCollection() {
  return std::make_unique<CXMLGprSignatureCollection>();
}

void CXMLGprDocument::CheckFileName(const std::string& name) {
  // An empty name passes, since a document may have no content file yet; any other name must be
  // exactly 36 characters in this family.
  if (!name.empty()) CValueCheckTool::CheckExactLength(name, "FileName", 36);
}

void CXMLGprDocument::SetDocumentType(const std::string& type) {
  CValueCheckTool::CheckMaxLength(type, "DocumentType", 50);
  document_type_ = type;
}

void CXMLGprDocument::SetDocumentTypeCode(const std::string& code) {
  CValueCheckTool::CheckExactLength(code, "DocumentTypeCode", 2);
  document_type_code_ = code;
}

void CXMLGprDocument::SetContentType(const std::string& type) {
  CValueCheckTool::CheckNotEmpty(type, "ContentType");
  content_type_ = type;
}

void CXMLGprDocument::SetDocumentCode(const std::string& code) {
  CValueCheckTool::CheckExactLength(code, "DocumentCode", 32);
  document_code_ = code;
}

void CXMLGprDocument::SetFileName(const std::string& name) {
  CheckFileName(name);
  file_name_ = name;
}

void CXMLGprDocument::WriteXML(CXMLTextWriter& writer) {
  // A document written without a code gets a new one, kept in the object, so later writes and name
  // checks see the same code.
  if (document_code_.empty()) document_code_ = NewGuidHex();
  writer.StartElement(kDocument);
  writer.WriteAttribute(kTypeCode, document_type_code_);
  writer.WriteAttribute(kType, document_type_);
  writer.WriteAttribute(kContentType, content_type_);
  writer.WriteBoolAttribute(kCompressed, compressed_);
  writer.WriteBoolAttribute(kEncrypted, encrypted_);
  writer.WriteAttribute(kCode, document_code_);
  // The original name is left out when empty, and the content element is written only when there
  // is a file name.
  if (!original_file_name_.empty()) writer.WriteAttribute(kOriginalName, original_file_name_);
  if (!file_name_.empty()) {
    writer.StartElement(kContent);
    writer.WriteAttribute(kFileName, file_name_);
    writer.EndElement();
  }
  signatures_->WriteXML(writer);
  writer.EndElement();
}

void CXMLGprDocument::ReadXML(CXMLTextReader& reader) {
  // The type, type code, content type and code go through their setters, so each length rule
  // applies; the original name and the file name are stored unchecked.
  SetDocumentType(reader.ReadAttribute(kType));
  SetDocumentTypeCode(reader.ReadAttribute(kTypeCode));
  SetContentType(reader.ReadAttribute(kContentType));
  compressed_ = reader.ReadBoolAttribute(kCompressed);
  encrypted_ = reader.ReadBoolAttribute(kEncrypted);
  SetDocumentCode(reader.ReadAttribute(kCode));
  original_file_name_ = reader.ReadAttribute(kOriginalName);
  reader.ReadElement(kDocument);
  // The content element is optional: a document read without it keeps an empty file name.
  if (reader.CurrentElementName() == kContent) {
    file_name_ = reader.ReadAttribute(kFileName);
    reader.ReadElement(kContent);
  }
  // With its end tag passed by, the run may end on the next document.
  signatures_->ReadXML(reader, {kDocument});
}

std::string CXMLGprDocumentCollection::GetItemTag() { return kDocument; }

std::unique_ptr<CXMLGprExtDocument> CXMLGprExtDocument::Create() {
  std::unique_ptr<CXMLGprExtDocument> document(new CXMLGprExtDocument());
  document->Init();
  return document;
}

void CXMLGprExtDocument::ReadXML(CXMLTextReader& reader) {
  CXMLGprDocument::ReadXML(reader);
  // The base family's reading stores the content file's name as it reads
  // it; a name that no save could write again is refused here, as a
  // signature's name is when it is read.
  CheckFileName(FileName());
}

// Replaces the base family's 36-character rule with the package's file-name rule, which ReadXML
// above also applies to a name it has read.
void CXMLGprExtDocument::CheckFileName(const std::string& name) { CheckPackageFileName(name); }

std::unique_ptr<CXMLGprSignatureCollection> CXMLGprExtDocument::CreateSignatureCollection() {
  return std::make_unique<CXMLGprExtSignatureCollection>(0);
}
