// The entrepreneur packet and its inventory as the editor drives them: the
// real module beside the executable, the test signers put in with the key
// command; the saved inventory is read by Python's ElementTree from the
// package (zipfile) and every signature checked with openssl cms.
#include "editor/model/ip_packet.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "editor/model/ole_check.h"
#include "editor/model/ole_string.h"
#include "editor/model/ul_packet.h"
#include "platform/kernel/codepage.h"
#include "tests/editor/model/signer_support.h"
#include "tests/support/bounded_child.h"
#include "tests/support/crypt_roots.h"
#include "tests/support/file_bytes.h"
#include "tests/support/run_command.h"
#include "tests/support/system_call_faults.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pki.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own directories for TMP, the COM registry root, input files and output, and a
// packet filled to pass Validate whose NewPacket already ran. Members are destroyed in reverse
// order, so packet_ goes before the directories it wrote into.
class IPPacketTest : public testing::Test {
 protected:
  // Set before NewPacket so that it already runs against this test's directories.
  void SetUp() override {
    ::setenv("TMP", tmp_.Path().c_str(), 1);
    ::setenv("TARVEX_COM_REGISTRY_ROOT", registry_.Path().c_str(), 1);
    Fill(packet_);
    std::string message;
    ASSERT_TRUE(packet_.NewPacket(message)) << message;
  }
  // Unset so that a later test does not reach directories removed with this fixture.
  void TearDown() override {
    ::unsetenv("TARVEX_COM_REGISTRY_ROOT");
    ::unsetenv("TMP");
  }

  // Every field Validate asks for is set; ProgramVersion carries &, <, " and ' so that the written
  // inventory must escape each of them to read back whole.
  void Fill(TNewIPPacket& packet) const {
    // Packet strings hold ANSI bytes, so the UTF-8 path of the temporary directory is converted.
    packet.OutputFolder = Utf8ToAnsi(out_.Path());
    packet.SenderId = "7701";
    packet.ReceiverId = "0046";
    packet.DocTypeCode = "01";
    packet.КодСФРД = "21001";
    packet.ProgramVersion = "Тарвекс 1.0 &<\"'";
    packet.Applicant.ИННФЛ = "500100732259";
    packet.Applicant.Email = "ivanov@example.ru";
    packet.Applicant.Фамилия = "Иванов";
    packet.Applicant.Имя = "Иван";
  }

  // Writes the bytes to a file named in ANSI under in_, converting the name to UTF-8 for the
  // filesystem, and gives back the path in ANSI for the packet.
  std::string Input(const std::string& name, const std::string& bytes) const {
    WriteBytes(in_.File(AnsiToUtf8(name)), bytes);
    return Utf8ToAnsi(in_.File(AnsiToUtf8(name)));
  }

  // Two signed documents, the first with a КодСВДРЕГ.
  void AddTwoSignedDocuments() {
    // Set before adding, so the two documents added with true are signed with it; the returned 0
    // and 1 are their places in the package.
    packet_.SignCertSha1 = ImportSigner("signer");
    std::string message;
    ASSERT_EQ(0, packet_.AddDocumentSafe(Input("заявление.pdf", "%PDF-1.4 заявление"), "01",
                                         "020001", "Заявление", true, 0, message))
        << message;
    ASSERT_EQ(1, packet_.AddDocumentSafe(Input("паспорт.xml", "<паспорт/>"), "03", "", "Паспорт",
                                         true, 0, message))
        << message;
  }

  // Starts at -1 so that a call that sets nothing cannot pass for an empty package.
  int32_t FileCount() {
    int32_t count = -1;
    OleCheck(packet_.Package->GetFileCount(&count));
    return count;
  }

  // Calls any ITarvex getter through a member pointer, e.g. get_SenderType; UNKNOWN stays when it
  // sets nothing.
  SIGN_ROLE_TYPES PartyType(HRESULT (ITarvex::*getter)(SIGN_ROLE_TYPES*)) {
    SIGN_ROLE_TYPES type = SIGN_ROLE_TYPE_UNKNOWN;
    OleCheck((packet_.Package.get()->*getter)(&type));
    return type;
  }

  // The inventory in the saved package as ElementTree reads it (UTF-8).
  std::string PeerInventory() {
    // After a save the inventory is the last row, so its FileName names the entry the script reads
    // from the package.
    const CommandResult peer = RunCommand("python3 '" TARVEX_TEST_DIR "/read_inventory.py' " +
                                          Quoted(SysPath(packet_.PackagePath())) + " " +
                                          Quoted(packet_.Documents.back()->FileName));
    // EXPECT rather than ASSERT: the output still comes back, and a script error then shows in the
    // comparison that follows.
    EXPECT_EQ(0, peer.status) << peer.output;
    return peer.output;
  }
  // Every signature of the saved package verifies with openssl cms.
  void CheckSignatures() {
    // Emptied on each call: chain.pem is built by appending, so a second CheckSignatures in one
    // test would otherwise hold every certificate twice.
    fs::remove_all(out_.File("peer"));
    fs::create_directory(out_.File("peer"));
    fs::remove(out_.File("chain.pem"));
    // The root and intermediate certificates of the test PKI, DER files, are turned into PEM and
    // appended in that order to form the chain.
    for (const char* ca : {"root", "intermediate"}) {
      ASSERT_EQ(0, RunCommand("openssl x509 -inform DER -in " +
                              Quoted(PkiPath(ca + std::string(".cer"))) + " >> " +
                              Quoted(out_.File("chain.pem")))
                       .status);
    }
    const CommandResult peer =
        RunCommand("python3 '" TARVEX_SOURCE_DIR "/tests/lib/package/check_package.py' " +
                   Quoted(SysPath(packet_.PackagePath())) + " " + Quoted(out_.File("peer")) + " " +
                   Quoted(out_.File("chain.pem")));
    ASSERT_EQ(0, peer.status) << peer.output;
  }

  // The script's printout for the two signed rows: one element per line, two spaces per level,
  // attributes in the order written, and root_tail right after КодНО, e.g. " ПрВысБум='1'". The
  // rows' signer ФИО carries Отчество='Иванович' even while Applicant.Отчество is empty; the СвИП
  // ФИО shows only what Applicant holds.
  std::string Expected(const std::string& inventory_name, const std::string& root_tail) const {
    const TRegDoc& a = *packet_.Documents[0];
    const TRegDoc& b = *packet_.Documents[1];
    auto document = [](const TRegDoc& row) {
      return "  Документ КодСВДРЕГ='" + row.КодСВДРЕГ + "' типСодержимого='" + row.ContentType +
             "' ИдДок='" + row.DocumentCode + "' ИсхИмяФайла='" + row.OriginalFileName +
             "' ИмяФайла='" + row.FileName + "'\n    Подпись ИмяФайла='" + row.SignatureFileName +
             "' Роль='заявитель'\n      ФИО Фамилия='Иванов' Имя='Иван' Отчество='Иванович'\n";
    };
    // ИдФайл is the inventory name without its four-character extension: a 59-character name gives
    // a 55-character id.
    const std::string id = inventory_name.substr(0, inventory_name.size() - 4);
    // The literals here are ANSI bytes like the packet's fields, while the script prints UTF-8.
    return AnsiToUtf8(
        "Файл ИдФайл='" + id +
        "' ВерсФорм='9.02' ВерсПрог='Тарвекс 1.0 &<\"\\'' КодСФРД='21001' КодНО='0046'" +
        root_tail + "\n  СвИП ИННФЛ='500100732259' E-mail='ivanov@example.ru'\n" +
        "    ФИО Фамилия='Иванов' Имя='Иван'\n" + document(a) + document(b));
  }

  CryptRoots roots_;
  TempDir tmp_;
  TempDir registry_;
  TempDir in_;
  TempDir out_;
  TNewIPPacket packet_;
};

TEST_F(IPPacketTest, ValidationNamesTheFirstMissingFieldInOrder) {
  // Member pointers to the checked fields in the order Validate checks them; messages[i] belongs
  // to field i, 0-4 from strings and 5-7 from applicant.
  std::string TNewIPPacket::*const strings[] = {
      &TNewIPPacket::SenderId, &TNewIPPacket::ReceiverId,     &TNewIPPacket::DocTypeCode,
      &TNewIPPacket::КодСФРД,  &TNewIPPacket::ProgramVersion,
  };
  std::string TQuendaInfo::*const applicant[] = {&TQuendaInfo::Email, &TQuendaInfo::Фамилия,
                                                 &TQuendaInfo::Имя};
  const char* const messages[] = {
      "Не указан идентификатор отправителя",    "Не указан код налогового органа",
      "Не указан код типа документа",           "Не указан код заявления по справочнику СФРД",
      "Не указана версия передающей программы", "Не указан E-Mail заявителя",
      "Не указана фамилия заявителя",           "Не указано имя заявителя",
  };
  std::string message;
  EXPECT_TRUE(packet_.Validate(message)) << message;
  // Emptied from the last field back, each check shows before the later ones.
  for (int i = 7; i >= 0; --i) {
    // Emptying from the last field back leaves fields i to 7 empty, so getting field i's message
    // shows it is checked before every later one: at i = 6 Фамилия and Имя are empty and the
    // surname's message comes. i >= 5 maps to applicant[i - 5], so i = 7 is Имя.
    if (i >= 5) {
      packet_.Applicant.*applicant[i - 5] = "";
    } else {
      packet_.*strings[i] = "";
    }
    EXPECT_FALSE(packet_.Validate(message));
    EXPECT_EQ(messages[i], message);
  }
  // Refused before the package is touched.
  EXPECT_FALSE(packet_.ValidateAndSave(message, ""));
  EXPECT_EQ(messages[0], message);
  // NewPacket left the package empty, and 0 here shows the failed save added nothing to it.
  EXPECT_EQ(0, FileCount());
}

TEST_F(IPPacketTest, SavingWritesASignedInventoryAndReplacesItOnTheNextSave) {
  AddTwoSignedDocuments();
  std::string message;
  ASSERT_TRUE(packet_.ValidateAndSave(message, "")) << message;

  const std::string prefix = "ZUK_7701_0046_";
  const std::string& name = packet_.PackageFileName;
  // The name is "ZUK_", SenderId, ReceiverId, 36 characters not pinned down here, then
  // "_ИП_01_01.zip", so only the length and the two ends are compared.
  ASSERT_EQ(prefix.size() + 36 + std::string("_ИП_01_01.zip").size(), name.size()) << name;
  EXPECT_EQ(prefix, name.substr(0, prefix.size()));
  EXPECT_EQ("_ИП_01_01.zip", name.substr(prefix.size() + 36));
  const std::string first_inventory = packet_.InventoryFileName;
  // "OP_REGRIP_", an eight-character date, "_", 36 characters and a four-character extension: 19 +
  // 36 + 4 = 59.
  ASSERT_EQ(std::string("OP_REGRIP_YYYYMMDD_").size() + 36 + 4, first_inventory.size());
  EXPECT_EQ("OP_REGRIP_", first_inventory.substr(0, 10));
  // Index 18 is the underscore after the date: 10 characters of "OP_REGRIP_" plus 8 of the date.
  EXPECT_EQ('_', first_inventory[18]);
  // The inventory written for the save is not left in the output folder.
  EXPECT_FALSE(fs::exists(SysPath(packet_.InventoryPath())));

  // The inventory is the package's third file, of type "07", with a row.
  ASSERT_EQ(3, FileCount());
  EXPECT_EQ(2, packet_.IndexOfFileByDocTypeCode("07"));
  ASSERT_EQ(3u, packet_.Documents.size());
  EXPECT_EQ(first_inventory, packet_.Documents[2]->OriginalFileName);
  EXPECT_EQ("xml", packet_.Documents[2]->ContentType);
  // Both checks read the saved package from disk, so the inventory's text and each signature are
  // seen as another program would see them.
  EXPECT_EQ(Expected(first_inventory, ""), PeerInventory());
  CheckSignatures();
  EXPECT_EQ(SIGN_ROLE_TYPE_APPLICANT, PartyType(&ITarvex::get_SenderType));
  EXPECT_EQ(SIGN_ROLE_TYPE_ZUK, PartyType(&ITarvex::get_ReceiverType));

  // Saved again under a given path, with ПрВысБум and a patronymic: one
  // inventory, new, at the end; the old one's row is gone.
  packet_.ПрВысБум = "1";
  packet_.Applicant.Отчество = "Иванович";
  packet_.Applicant.ОГРНИП = "304500116000157";
  // The signer's role is the sender's when no sender type is set.
  packet_.SignerRole = SIGN_ROLE_TYPE_NOTARY;
  // Saved to the path it already has, so the package replaces itself.
  const std::string path = packet_.PackagePath();
  ASSERT_TRUE(packet_.ValidateAndSave(message, path)) << message;
  // Each save makes a new inventory name, and the old inventory's row is replaced rather than kept
  // beside the new one.
  EXPECT_NE(first_inventory, packet_.InventoryFileName);
  EXPECT_EQ(3, FileCount());
  EXPECT_EQ(2, packet_.IndexOfFileByDocTypeCode("07"));
  ASSERT_EQ(3u, packet_.Documents.size());
  EXPECT_EQ(packet_.InventoryFileName, packet_.Documents[2]->OriginalFileName);
  // ОГРНИП goes between ИННФЛ and E-mail, and Отчество only into the applicant's ФИО: its
  // Имя='Иван' is the one followed by the first row at two spaces.
  std::string expected = Expected(packet_.InventoryFileName, " ПрВысБум='1'");
  const std::string person = AnsiToUtf8("СвИП ИННФЛ='500100732259' E-mail");
  expected.replace(expected.find(person), person.size(),
                   AnsiToUtf8("СвИП ИННФЛ='500100732259' ОГРНИП='304500116000157' E-mail"));
  const std::string names = AnsiToUtf8("Имя='Иван'\n  Документ");
  expected.replace(expected.find(names), names.size(),
                   AnsiToUtf8("Имя='Иван' Отчество='Иванович'\n  Документ"));
  EXPECT_EQ(expected, PeerInventory());
  CheckSignatures();
  EXPECT_EQ(SIGN_ROLE_TYPE_NOTARY, PartyType(&ITarvex::get_SenderType));
}

TEST_F(IPPacketTest, AnInventoryReadsBackIntoANewPacket) {
  AddTwoSignedDocuments();
  packet_.ПрВысБум = "1";
  packet_.Applicant.ОГРНИП = "304500116000157";
  packet_.Applicant.Отчество = "Иванович";
  // Only the inventory is made, with no save: MakeInventoryName, then WriteInventory puts the file
  // at InventoryPath.
  packet_.MakeInventoryName();
  packet_.WriteInventory();
  const std::string text = ReadBytes(SysPath(packet_.InventoryPath()));

  TNewIPPacket read;
  // A field the inventory does not carry, preset to show that reading leaves it alone.
  read.КодМЮиЦБ = "untouched";
  std::string message;
  ASSERT_TRUE(read.LoadInventoryText(packet_.InventoryFileName, text, message)) << message;
  EXPECT_EQ("21001", read.КодСФРД);
  EXPECT_EQ("0046", read.ReceiverId);
  EXPECT_EQ("1", read.ПрВысБум);
  EXPECT_EQ("untouched", read.КодМЮиЦБ);
  const TQuendaInfo& a = read.Applicant;
  EXPECT_EQ(
      "500100732259|304500116000157|ivanov@example.ru|Иванов|Иван|Иванович",
      a.ИННФЛ + "|" + a.ОГРНИП + "|" + a.Email + "|" + a.Фамилия + "|" + a.Имя + "|" + a.Отчество);
  ASSERT_EQ(2u, read.Documents.size());
  for (size_t i = 0; i < 2; ++i) {
    const TRegDoc& written = *packet_.Documents[i];
    const TRegDoc& row = *read.Documents[i];
    SCOPED_TRACE(row.FileName);
    EXPECT_EQ(written.DocumentCode, row.DocumentCode);
    EXPECT_EQ(written.FileName, row.FileName);
    EXPECT_EQ(written.OriginalFileName, row.OriginalFileName);
    // SourcePath is taken from ИсхИмяФайла, the only file name the inventory gives for the
    // original.
    EXPECT_EQ(written.OriginalFileName, row.SourcePath);
    EXPECT_EQ(written.ContentType, row.ContentType);
    EXPECT_EQ(written.КодСВДРЕГ, row.КодСВДРЕГ);
    EXPECT_EQ(written.SignatureFileName, row.SignatureFileName);
    EXPECT_EQ("заявитель|Иванов|Иван|Иванович", row.SignerRole + "|" + row.SignerSurname + "|" +
                                                    row.SignerName + "|" + row.SignerPatronymic);
    // Rows read from text are not yet tied to package files: no type code and PackageIndex -1.
    EXPECT_EQ("", row.DocTypeCode);
    EXPECT_EQ(-1, row.PackageIndex);
  }
}

TEST_F(IPPacketTest, EachRowIsDescribedWithItsOwnFilesSignatureWhateverItsPosition) {
  AddTwoSignedDocuments();
  // Rows in another order than the files, as an inventory of another
  // program may list them.
  std::swap(packet_.Documents[0], packet_.Documents[1]);
  packet_.MakeInventoryName();
  packet_.WriteInventory();
  TNewIPPacket read;
  std::string message;
  ASSERT_TRUE(read.LoadInventoryText(packet_.InventoryFileName,
                                     ReadBytes(SysPath(packet_.InventoryPath())), message))
      << message;
  ASSERT_EQ(2u, read.Documents.size());
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(packet_.Documents[i]->FileName, read.Documents[i]->FileName);
    EXPECT_EQ(packet_.Documents[i]->SignatureFileName, read.Documents[i]->SignatureFileName);
  }

  // A row whose document the package does not hold stops the save before
  // it writes anything.
  fs::remove(SysPath(packet_.InventoryPath()));
  // A code that no document of the package has.
  packet_.Documents[0]->DocumentCode = "00000000000000000000000000000000";
  EXPECT_FALSE(packet_.ValidateAndSave(message, ""));
  EXPECT_EQ("Документ описи [00000000000000000000000000000000] не найден в пакете", message);
  EXPECT_FALSE(fs::exists(SysPath(packet_.InventoryPath())));
}

// Each case gives a text, the error expected (null when it reads) and the rows read before it
// stops; the root and СвИП values read before an error stay in the packet.
TEST(IPInventoryReading, ErrorsKeepWhatWasReadAndOddNamesAreIgnored) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?><Файл КодСФРД=\"21001\" КодНО=\"0046\">"
      "<СвИП E-mail=\"a@b.ru\"><ФИО Фамилия=\"Петров\" Имя=\"Пётр\"/></СвИП>";
  const std::string good =
      "<Документ КодСВДРЕГ=\"\" типСодержимого=\"pdf\" ИдДок=\"0a\" ИсхИмяФайла=\"a.pdf\" "
      "ИмяФайла=\"b.pdf\"/>";
  const struct {
    const char* name;
    std::string text;
    const char* error;  // null: read
    size_t rows;
  } cases[] = {
      {"not xml", "<Файл", "Невозможно загрузить опись", 0},
      {"empty ИдДок",
       head + good +
           "<Документ КодСВДРЕГ=\"\" типСодержимого=\"pdf\" ИдДок=\"\" "
           "ИсхИмяФайла=\"c.pdf\" ИмяФайла=\"d.pdf\"/></Файл>",
       "Недопустимое значение реквизита [ИдДок] в описи документов", 1},
      {"missing ИмяФайла",
       head + "<Документ КодСВДРЕГ=\"\" типСодержимого=\"pdf\" ИдДок=\"1\" "
              "ИсхИмяФайла=\"c.pdf\"/></Файл>",
       "Отсутствует реквизит [ИмяФайла] элемента [Документ] в описи документов", 0},
      // Only a-z fold: a lower-case Cyrillic name is another element.
      {"other case", head + good + "<документ ИдДок=\"\"/><x/></Файл>", nullptr, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TNewIPPacket packet;
    std::string message;
    EXPECT_EQ(c.error == nullptr, packet.LoadInventoryText("OP_REGRIP_1.xml", c.text, message));
    if (c.error) {
      EXPECT_EQ(std::string("Ошибка загрузки описи: ") + c.error, message);
    }
    // Rows read before the error are kept: 1 for the empty ИдДок after a good row, 0 when the
    // first row lacks ИмяФайла, 1 when the lower-case element and <x/> are skipped.
    EXPECT_EQ(c.rows, packet.Documents.size());
    // Text that is not XML yields none of the root's values, so only the other cases check them.
    if (c.error && std::string(c.error) == "Невозможно загрузить опись") continue;
    EXPECT_EQ("21001|0046|a@b.ru|Петров|Пётр",
              packet.КодСФРД + "|" + packet.ReceiverId + "|" + packet.Applicant.Email + "|" +
                  packet.Applicant.Фамилия + "|" + packet.Applicant.Имя);
  }
}

// An inventory of 110 KB whose one entity of 50,000 characters is referred
// to 20,000 times in an attribute would expand to 1 GB on reading: it is
// refused at once, in little memory, naming the file, for either kind.
TEST(InventoryReading, AnInventoryDeclaringAnEntityIsRefusedInLittleTimeAndMemory) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer's allocator ends the process where an allocation would fail";
#endif
  const TempDir dir;
  const struct {
    const char* name;
    int references;
    std::function<std::unique_ptr<TPacket>()> make;
  } cases[] = {
      {"OP_REGRIP_20261211_1.xml", 20000, [] { return std::make_unique<TNewIPPacket>(); }},
      {"OP_REGRIP_20261211_2.xml", 2000, [] { return std::make_unique<TNewIPPacket>(); }},
      {"OP_REGUL_20261211_3.xml", 20000, [] { return std::make_unique<TULPacket>(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One entity of 50,000 'x' referred to c.references times in КодСФРД: 20,000 references would
    // expand to 1,000,000,000 characters, 2,000 to 100,000,000; the refusal must be the same
    // whatever the count or the packet kind.
    std::string text = "<?xml version=\"1.0\" encoding=\"windows-1251\"?><!DOCTYPE Файл [" +
                       ("<!ENTITY e \"" + std::string(50000, 'x') + "\">]><Файл КодСФРД=\"");
    for (int i = 0; i < c.references; ++i) text += "&e;";
    text += "\" КодНО=\"0046\"/>";
    // The load runs in a bounded child; an answer of "read" means the entity was accepted, which
    // the message comparison then shows.
    const TimedAnswer refusal = InBoundedChildTimed(
        64 << 20, 10,
        [&] {
          std::string message;
          return c.make()->LoadInventoryText(c.name, text, message) ? "read" : message;
        },
        dir.File("answer"));
    // Under a second in every case shows the refusal comes before any expansion.
    EXPECT_LT(refusal.took, std::chrono::seconds(1));
    EXPECT_EQ("Ошибка загрузки описи: Невозможно загрузить опись [" + std::string(c.name) +
                  "]: документ объявляет сущность [e], а объявления сущностей не допускаются",
              refusal.answer);
  }
}

TEST_F(IPPacketTest, AnUnsignedDocumentIsNamedBeforeTheSaveChangesAnything) {
  AddTwoSignedDocuments();
  std::string message;
  ASSERT_TRUE(packet_.ValidateAndSave(message, "")) << message;
  const std::string saved = packet_.PackageFileName;
  const std::string inventory = packet_.Documents.back()->DocumentCode;
  // Added unsigned (false), it becomes the fourth file, at index 3 after the saved inventory.
  ASSERT_EQ(3, packet_.AddDocumentSafe(Input("квитанция.pdf", "%PDF-1.4"), "04", "", "Квитанция",
                                       false, 0, message))
      << message;

  EXPECT_FALSE(packet_.ValidateAndSave(message, ""));
  EXPECT_EQ(
      "Документ [Квитанция] не подписан. В опись пакета индивидуального предпринимателя "
      "включается подпись каждого документа",
      message);
  // The old inventory is still there, and the package kept its name.
  EXPECT_EQ(4, FileCount());
  EXPECT_EQ(2, packet_.IndexOfFileByDocumentCode(inventory));
  EXPECT_EQ(4u, packet_.Documents.size());
  EXPECT_EQ(saved, packet_.PackageFileName);
  EXPECT_FALSE(fs::exists(SysPath(packet_.InventoryPath())));
}

TEST_F(IPPacketTest, AnInventoryNotWrittenOrNotSignedLeavesThePackageAsItWas) {
  AddTwoSignedDocuments();
  std::string message;
  ASSERT_TRUE(packet_.ValidateAndSave(message, "")) << message;
  const std::string path = packet_.PackagePath();
  const std::string saved = ReadBytes(SysPath(path));
  const std::string inventory = packet_.Documents.back()->DocumentCode;
  const std::string folder = packet_.OutputFolder;
  const std::string signer = packet_.SignCertSha1;
  // A folder that does not exist, for the first case.
  const std::string missing = folder + "/нет";

  // The inventory that cannot be written (its folder missing, or a flush
  // or close of it failing), then one that cannot be signed; its name is
  // new on every save, so a message is known up to it and after it.
  const std::string io_error = ": Запрос не был выполнен из-за ошибки ввода/вывода на устройстве.";
  // Each case breaks one step: a missing folder, an EIO injected on fsync or close of a file whose
  // name holds OP_REGRIP_, or no signer; error_start and error_end bracket the new inventory name.
  const struct {
    std::string output_folder;
    std::string sign_cert;
    std::string faults;
    std::string error_start;
    std::string error_end;
  } cases[] = {
      {missing, signer, "", "Невозможно записать опись в файл " + missing + "/OP_REGRIP_",
       ": Не удается найти указанный файл."},
      {folder, signer, "fsync:OP_REGRIP_:EIO",
       "Невозможно записать опись в файл " + folder + "/OP_REGRIP_", io_error},
      {folder, signer, "close:OP_REGRIP_:EIO",
       "Невозможно записать опись в файл " + folder + "/OP_REGRIP_", io_error},
      {folder, "", "", "Не выбран сертификат ключа подписи", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faults);
    packet_.OutputFolder = c.output_folder;
    packet_.SignCertSha1 = c.sign_cert;
    SetSystemCallFaults(c.faults);
    EXPECT_FALSE(packet_.ValidateAndSave(message, path));
    // Faults are cleared before the checks so that reading the package back is not hit by them.
    SetSystemCallFaults("");
    EXPECT_EQ(c.error_start, message.substr(0, c.error_start.size()));
    EXPECT_TRUE(message.ends_with(c.error_end)) << message;
    EXPECT_EQ(3, FileCount()) << message;
    EXPECT_EQ(2, packet_.IndexOfFileByDocumentCode(inventory)) << message;
    EXPECT_EQ(3u, packet_.Documents.size()) << message;
    // The package file stays byte for byte as the first save left it.
    EXPECT_EQ(saved, ReadBytes(SysPath(path)));
  }

  // With folder and signer back, a save goes through and replaces the first inventory, which is
  // then no longer found.
  packet_.OutputFolder = folder;
  packet_.SignCertSha1 = signer;
  ASSERT_TRUE(packet_.ValidateAndSave(message, path)) << message;
  EXPECT_EQ(3, FileCount());
  EXPECT_EQ(-1, packet_.IndexOfFileByDocumentCode(inventory));
  EXPECT_EQ(Expected(packet_.InventoryFileName, ""), PeerInventory());
}

TEST_F(IPPacketTest, AFailedSaveLeavesNoInventoryFileBehind) {
  // Written, but no signer to sign it: the file is gone.
  std::string message;
  // SetUp sets no certificate, so the save of the empty package stops at signing.
  EXPECT_FALSE(packet_.ValidateAndSave(message, ""));
  EXPECT_EQ("Не выбран сертификат ключа подписи", message);
  EXPECT_FALSE(fs::exists(SysPath(packet_.InventoryPath())));
  EXPECT_EQ(0, FileCount());
}

}  // namespace
