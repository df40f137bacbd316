/*
 * Builds, writes, loads and reads the XML inventory that lists a package's documents and their
 * signatures. NewInventoryDocument parses a fixed template and stamps the root with the packet's
 * identity. AppendDocumentElement then adds one Документ element per row, and
 * AppendSignatureElement adds a Подпись element with an ФИО child, read through COM from the
 * package's signature and key. SaveInventoryDocument writes the result to packet.InventoryPath().
 * On the way back, LoadInventoryDocument parses the text, and ReadDocumentRow turns each Документ
 * element into a TRegDoc through RequiredAttribute; every failure along either path raises
 * EditorError.
 */
#include "editor/model/inventory_xml.h"

#include "editor/model/editor_error.h"
#include "editor/model/ole_check.h"
#include "editor/model/ole_string.h"
#include "editor/model/package_items.h"
#include "editor/model/shell_routines.h"
#include "platform/com/com_ref.h"

namespace {

constexpr const char kInventoryTemplate[] =
    "<?xml version=\"1.0\" encoding=\"windows-1251\"?><Файл/>";

// The root's ИдФайл: the inventory's name without its extension.
std::string FileId(const std::string& file_name) {
  // The last dot is taken, so "a.b.xml" gives "a.b"; a name with no dot is kept whole.
  const size_t dot = file_name.rfind('.');
  return dot == std::string::npos ? file_name : file_name.substr(0, dot);
}

}  // namespace

void SetXmlAttribute(DOMNode& element, const std::string& name, const std::string& value,
                     bool optional) {
  // Only the optional case with an empty value writes nothing; a required empty value is still
  // written as an empty attribute.
  if (optional && value.empty()) return;
  element.setAttribute(name, value);
}

// The names looked up are Cyrillic, so folding a-z would change nothing:
// an exact match is the same test.
bool HasAttribute(const DOMNode& node, const std::string& name) {
  // An attribute present with an empty value still counts as present.
  return node.getAttribute(name).has_value();
}

std::string RequiredAttribute(const DOMNode& node, const std::string& name) {
  // An attribute present but empty comes back as an empty string; the callers decide whether that
  // is allowed.
  std::optional<std::string> value = node.getAttribute(name);
  if (!value) {
    throw EditorError("Отсутствует реквизит [" + name + "] элемента [" + node.nodeName() +
                      "] в описи документов");
  }
  return *value;
}

std::unique_ptr<DOMDocument40> NewInventoryDocument(const TPacket& packet) {
  auto document = std::make_unique<DOMDocument40>();
  // This is set before loadXML so that it takes effect while the template is parsed.
  document->preserveWhiteSpace = true;
  // The template holds only the declaration with its cp1251 encoding and an empty root Файл, so
  // the attributes below are the whole content of a new inventory.
  if (!document->loadXML(kInventoryTemplate)) throw EditorError("Невозможно создать опись");
  DOMNode root = *document->documentElement();
  // Every root attribute is required, so empty packet values still appear.
  SetXmlAttribute(root, "ИдФайл", FileId(packet.InventoryFileName), false);
  SetXmlAttribute(root, "ВерсФорм", "9.02", false);
  SetXmlAttribute(root, "ВерсПрог", packet.ProgramVersion, false);
  SetXmlAttribute(root, "КодСФРД", packet.КодСФРД, false);
  SetXmlAttribute(root, "КодНО", packet.ReceiverId, false);
  return document;
}

void SaveInventoryDocument(const DOMDocument40& document, const TPacket& packet) {
  // The path is asked for twice, once for the save and once for the message.
  if (!document.save(packet.InventoryPath())) {
    throw EditorError("Невозможно записать опись в файл " + packet.InventoryPath() + ": " +
                      LastErrorMessage());
  }
}

std::unique_ptr<DOMDocument40> LoadInventoryDocument(const std::string& file_name,
                                                     const std::string& text) {
  auto document = std::make_unique<DOMDocument40>();
  if (!document->loadXML(text)) {
    // Without a parser refusal the message carries no file name.
    if (document->refusal().empty()) throw EditorError("Невозможно загрузить опись");
    throw EditorError("Невозможно загрузить опись [" + file_name + "]: " + document->refusal());
  }
  return document;
}

int32_t PackageFileOfRow(const TPacket& packet, const TRegDoc& row) {
  // The match is by DocumentCode, the ИдДок of the row; a negative index means there is no such
  // file, so any returned index is at least 0.
  const int32_t index = packet.IndexOfFileByDocumentCode(row.DocumentCode);
  if (index < 0) {
    throw EditorError("Документ описи [" + row.DocumentCode + "] не найден в пакете");
  }
  return index;
}

DOMNode AppendDocumentElement(DOMNode& root, const TRegDoc& row) {
  DOMNode element = root.appendElement("Документ");
  SetXmlAttribute(element, "КодСВДРЕГ", row.КодСВДРЕГ, false);
  SetXmlAttribute(element, "типСодержимого", row.ContentType, false);
  SetXmlAttribute(element, "ИдДок", row.DocumentCode, false);
  SetXmlAttribute(element, "ИсхИмяФайла", row.OriginalFileName, false);
  SetXmlAttribute(element, "ИмяФайла", row.FileName, false);
  return element;
}

// The Подпись element goes under the given node (`document`). A non-null role_word replaces the
// role name derived from the key.
void AppendSignatureElement(DOMNode& document, ITarvex* package, int32_t file, int32_t sign,
                            const std::string* role_word) {
  const ComRef<ITarvexSignature> signature = SignatureAt(package, file, sign);
  const std::string file_name = SignatureText(signature.get(), &ITarvexSignature::get_Filename);
  ITarvexKey* raw_key = nullptr;
  OleCheck(signature->get_SignKey(&raw_key));
  // The key is wrapped at once, so the reference it arrived with is held by ComRef from here on.
  const ComRef<ITarvexKey> key(raw_key);
  SIGN_ROLE_TYPES role = SIGN_ROLE_TYPE_UNKNOWN;
  OleCheck(key->get_SignRole(&role));
  OleString cn;
  OleCheck(key->get_SubjectCN(cn.out()));
  std::string surname, name, patronymic;
  // The subject CN is split into three parts. Only the patronymic is optional below, so an empty
  // surname or name is still written.
  TPacket::SplitCN(cn.Ansi(), surname, name, patronymic);

  DOMNode element = document.appendElement("Подпись");
  SetXmlAttribute(element, "ИмяФайла", file_name, false);
  SetXmlAttribute(element, "Роль",
                  role_word ? *role_word : TPacket::RoleElementName(static_cast<uint16_t>(role)),
                  false);
  DOMNode names = element.appendElement("ФИО");
  SetXmlAttribute(names, "Фамилия", surname, false);
  SetXmlAttribute(names, "Имя", name, false);
  SetXmlAttribute(names, "Отчество", patronymic, true);
}

// Attributes are read in this order, so when several are missing the first one here is the one
// reported.
std::unique_ptr<TRegDoc> ReadDocumentRow(const DOMNode& element) {
  auto row = std::make_unique<TRegDoc>();
  row->OriginalFileName = RequiredAttribute(element, "ИсхИмяФайла");
  row->КодСВДРЕГ = RequiredAttribute(element, "КодСВДРЕГ");
  row->DocumentCode = RequiredAttribute(element, "ИдДок");
  // An empty ИдДок is refused here, because it is the DocumentCode that PackageFileOfRow looks up.
  if (row->DocumentCode.empty()) {
    throw EditorError("Недопустимое значение реквизита [ИдДок] в описи документов");
  }
  row->FileName = RequiredAttribute(element, "ИмяФайла");
  // The source path starts out as the recorded original name.
  row->SourcePath = row->OriginalFileName;
  row->ContentType = RequiredAttribute(element, "типСодержимого");
  return row;
}
