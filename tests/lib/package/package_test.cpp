#include "lib/package/tarvex_doc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <random>

#include "lib/crypto/cryptoapi20_tool.h"
#include "lib/foundation/format.h"
#include "lib/foundation/str_array.h"
#include "lib/foundation/text_routines.h"
#include "lib/package/os_abbrevia_tool.h"
#include "lib/package/tarvex_crypto_tool.h"
#include "lib/package/tarvex_document.h"
#include "lib/package/tarvex_key.h"
#include "lib/package/tarvex_signature.h"
#include "lib/package/xml_gpr_document.h"
#include "lib/package/xml_gpr_package.h"
#include "platform/kernel/codepage.h"
#include "tests/lib/package/large_package.h"
#include "tests/lib/package/package_test_support.h"
#include "tests/lib/package/text_refusals.h"
#include "tests/support/bounded_child.h"
#include "tests/support/error_of.h"
#include "tests/support/replace_trace.h"
#include "tests/support/system_call_faults.h"

namespace {

namespace fs = std::filesystem;

constexpr char kStatementBytes[] = "<Заявление>\0\xFF</Заявление>";
const std::string kStatement(kStatementBytes, sizeof kStatementBytes - 1);
const std::string kPayment = "%PDF-1.4 платёж";

// TMP of the test's own, so that working folders can be counted.
class TarvexDocTest : public PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    ::setenv("TMP", tmp_.Path().c_str(), 1);
  }
  void TearDown() override { ::unsetenv("TMP"); }

  std::string Out(const std::string& name) const { return out_.File(name); }

  // The working folders under TMP.
  std::vector<std::string> WorkFolders() const {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(tmp_.Path())) {
      names.push_back(item.path().filename().string());
    }
    return names;
  }

  // A legal-entity registration with its parties and two documents: the
  // statement (encrypted for a receiver) and the payment (never).
  static void Fill(CTarvexDoc& package) {
    ASSERT_TRUE(package.New());
    package.SetDocTransactType(1);
    package.SetSenderType(5);
    package.SetSenderIdentifier("7701");
    package.SetReceiverType(2);
    package.SetReceiverIdentifier("0046");
    CTarvexDocument* statement = package.AddFile();
    statement->SetDocType(1);
    statement->SetContentType("xml");
    statement->SetOriginalFilename("заявление.xml");
    statement->SetContent(kStatement);
    CTarvexDocument* payment = package.AddFile();
    payment->SetDocType(4);
    payment->SetContentType("pdf");
    payment->SetOriginalFilename("C:\\Мои документы\\платёж.pdf");
    payment->SetContent(kPayment);
  }

  std::unique_ptr<CTarvexKey> KeyOf(const std::string& name) const {
    return PackageTest::KeyOf(name, 5);
  }

  // The independent check of a saved package: its lines, one per document.
  std::string CheckPackage(const std::string& package) const {
    const std::string folder = roots_.Dir().File("peer");
    fs::remove_all(folder);
    fs::create_directory(folder);
    const CommandResult result =
        RunCommand("python3 '" TARVEX_TEST_DIR "/check_package.py' " + Quoted(package) + " " +
                   Quoted(folder) + " " + Quoted(File("chain.pem")));
    EXPECT_EQ(0, result.status) << result.output;
    return result.output;
  }

  // The package of `Fill` with its statement signed, saved, and its
  // documents' content file names and codes.
  struct SignedPackage {
    std::string file, name0, name1, code0, code1;
  };
  SignedPackage SaveSigned() const {
    CTarvexDoc package;
    Fill(package);
    auto signer = KeyOf("signer");
    EXPECT_TRUE(package.SignFile("заявление.xml", signer.get()));
    const SignedPackage saved = {
        Out("signed.zip"), package.GetFile(0)->GetFilename(), package.GetFile(1)->GetFilename(),
        package.GetFile(0)->GetDocumentCode(), package.GetFile(1)->GetDocumentCode()};
    EXPECT_TRUE(package.SaveAs(saved.file));
    return saved;
  }

  // A package file made by the zip peer, with raw entry names; `how` is
  // "make-utf8" to flag every name as UTF-8.
  void MakeZip(const std::string& archive,
               const std::vector<std::pair<std::string, std::string>>& entries,
               const std::string& how = "make") const {
    std::string command =
        "python3 '" TARVEX_TEST_DIR "/zip_peer.py' " + how + " " + Quoted(archive);
    for (const auto& [name, content] : entries) {
      command += ' ';
      command += BinToHexStr(name);
      command += '=';
      command += BinToHexStr(content);
    }
    ASSERT_EQ(0, RunCommand(command).status);
  }

  // The saved package `file` again, with `from` replaced by `to` in its
  // description, as a package made elsewhere might be, and without the
  // entry `drop`.
  void Rewrite(const std::string& file, const std::string& target, const std::string& from,
               const std::string& to, const std::string& drop = "") const {
    std::vector<ZipEntry> entries = COsAbbreviaTool::ReadArchive(file);
    std::vector<ZipEntryView> views;
    for (ZipEntry& entry : entries) {
      if (entry.name == drop) continue;
      if (entry.name == CTarvexDoc::kDescriptionFile) {
        const size_t at = entry.bytes.find(from);
        ASSERT_NE(std::string::npos, at) << from;
        entry.bytes.replace(at, from.size(), to);
      }
      views.push_back({entry.name, entry.bytes});
    }
    COsAbbreviaTool::WriteArchive(target, views);
  }

  // An archive made by the zip peer's `command` with `arguments`.
  std::string PeerArchive(const std::string& command, const std::string& arguments) const {
    const std::string archive = Out("inner.zip");
    EXPECT_EQ(0, RunCommand("python3 '" TARVEX_TEST_DIR "/zip_peer.py' " + command + " " +
                            Quoted(archive) + " " + arguments)
                     .status);
    return ReadBytes(archive);
  }

  // An archive of one entry of `zeros` zero bytes.
  std::string ZerosArchive(int zeros) const {
    return PeerArchive("zeros", BinToHexStr("scan.tif") + " " + std::to_string(zeros));
  }

  // A package of `count` documents marked compressed, each holding the
  // archive `inner`.
  void WriteCompressedPackage(const std::string& file, int count, const std::string& inner) const {
    CTarvexDoc package;
    Fill(package);
    package.DeleteFile(1);
    package.DeleteFile(0);
    for (int i = 0; i < count; ++i) {
      CTarvexDocument* document = package.AddFile();
      document->SetDocType(3);
      document->SetContentType("tif");
      document->SetOriginalFilename("scan.tif");
      document->SetContent(inner);
    }
    ASSERT_TRUE(package.SaveAs(Out("uncompressed.zip")));
    std::vector<ZipEntry> entries = COsAbbreviaTool::ReadArchive(Out("uncompressed.zip"));
    std::vector<ZipEntryView> views;
    for (ZipEntry& entry : entries) {
      if (entry.name == CTarvexDoc::kDescriptionFile) {
        const std::string from = "сжат=\"false\"";
        for (size_t at = entry.bytes.find(from); at != std::string::npos;
             at = entry.bytes.find(from, at)) {
          entry.bytes.replace(at, from.size(), "сжат=\"true\"");
        }
      }
      views.push_back({entry.name, entry.bytes});
    }
    COsAbbreviaTool::WriteArchive(file, views);
  }

  // The names in the output folder.
  std::vector<std::string> OutNames() const {
    std::vector<std::string> left;
    for (const auto& item : fs::directory_iterator(out_.Path())) {
      left.push_back(item.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    return left;
  }

  TempDir tmp_;
  TempDir out_;
};

TEST_F(TarvexDocTest, ASavedPackageReopensAsItWasAndChecksWithPeers) {
  CTarvexDoc package;
  Fill(package);
  auto signer = KeyOf("signer");
  auto signer2 = KeyOf("signer2");
  ASSERT_TRUE(package.SignFile("заявление.xml", signer.get()));
  ASSERT_TRUE(package.SignFile("платёж.pdf", signer.get()));
  ASSERT_TRUE(package.SignFile("платёж.pdf", signer2.get()));
  ASSERT_TRUE(package.ReSignFile("заявление.xml", signer2.get()));
  // A countersignature of a countersignature.
  package.GetFileResign(0, 0, 0)->Resign(signer.get());
  ASSERT_TRUE(package.SaveAs(Out("package.zip")));

  const std::string code0 = package.GetFile(0)->GetDocumentCode();
  const std::string code1 = package.GetFile(1)->GetDocumentCode();
  const std::string name0 = "ZayavUL_" + code0 + ".xml";
  const std::string name1 = "GosPoshlina_" + code1 + ".pdf";
  EXPECT_EQ(name0 + " false [('" + name0 + "_1.p7s', 'заявитель', [('" + name0 +
                "_1.p7s_1.p7s', 'заявитель', [('" + name0 +
                "_1.p7s_1.p7s_1.p7s', 'заявитель', [])])])]\n" + name1 + " false [('" + name1 +
                "_1.p7s', 'заявитель', []), ('" + name1 + "_2.p7s', 'заявитель', [])]\n",
            Utf8ToAnsi(CheckPackage(Out("package.zip"))));

  CTarvexDoc read;
  ASSERT_TRUE(read.Open(Out("package.zip")));
  EXPECT_EQ(1, read.GetDocTransactType());
  EXPECT_EQ(5, read.GetSenderType());
  EXPECT_EQ("7701", read.GetSenderIdentifier());
  EXPECT_EQ(2, read.GetReceiverType());
  EXPECT_EQ("0046", read.GetReceiverIdentifier());
  ASSERT_EQ(2, read.GetFileCount());
  EXPECT_EQ(kStatement, read.GetFile(0)->Content());
  EXPECT_EQ(name0, read.GetFile(0)->GetFilename());
  EXPECT_EQ(code0, read.GetFile(0)->GetDocumentCode());
  EXPECT_EQ("платёж.pdf", read.GetFile(1)->GetOriginalFilename());
  EXPECT_EQ(kPayment, read.GetFile(1)->Content());
  EXPECT_EQ(1, read.GetFileSignatureCount(0));
  EXPECT_EQ(2, read.GetFileSignatureCount(1));
  EXPECT_EQ(1, read.GetFileResignCount(0, 0));
  EXPECT_EQ(ThumbprintOf("signer2"), read.GetFileResign(0, 0, 0)->Key().Sha1());
  EXPECT_EQ(1, read.GetFileResign(0, 0, 0)->GetResignCount());
  EXPECT_EQ(name1 + "_2.p7s", read.GetFileSignature(1, 1)->Node()->FileName());
  TrustChain(kUser);
  read.GetFile(0)->CheckSign(false, true);
  read.GetFile(1)->CheckSign(false, true);

  // Deleting a document drops its element; the next save leaves out its files.
  ASSERT_TRUE(read.DeleteFileSignature(1, 0));
  ASSERT_TRUE(read.DeleteFileResignatures(0, 0));
  ASSERT_TRUE(read.DeleteFile(0));
  ASSERT_TRUE(read.SaveAs(Out("second.zip")));
  EXPECT_EQ(name1 + " false [('" + name1 + "_1.p7s', 'заявитель', [])]\n",
            Utf8ToAnsi(CheckPackage(Out("second.zip"))));
}

TEST_F(TarvexDocTest, APackageRezippedWithUtf8NamesOpensAndChecksAsItWas) {
  // Zip writers elsewhere store names beyond ASCII in UTF-8, flagged so.
  CTarvexDoc package;
  Fill(package);
  const std::string attachment = "Приложение_" + package.GetFile(1)->GetDocumentCode() + ".bin";
  package.GetFile(1)->SetFilename(attachment);
  auto signer = KeyOf("signer");
  ASSERT_TRUE(package.SignFile("заявление.xml", signer.get()));
  ASSERT_TRUE(package.SignFile("платёж.pdf", signer.get()));
  ASSERT_TRUE(package.ReSignFile("платёж.pdf", signer.get()));
  ASSERT_TRUE(package.SaveAs(Out("package.zip")));
  const CommandResult rezipped =
      RunCommand("python3 '" TARVEX_TEST_DIR "/zip_peer.py' rezip " + Quoted(Out("package.zip")) +
                 " " + Quoted(Out("rezipped.zip")));
  ASSERT_EQ(0, rezipped.status) << rezipped.output;

  CTarvexDoc read;
  ASSERT_TRUE(read.Open(Out("rezipped.zip")));
  ASSERT_EQ(2, read.GetFileCount());
  EXPECT_EQ(kStatement, read.GetFile(0)->Content());
  EXPECT_EQ(attachment, read.GetFile(1)->GetFilename());
  EXPECT_EQ(kPayment, read.GetFile(1)->Content());
  EXPECT_EQ(1, read.GetFileSignatureCount(1));
  EXPECT_EQ(attachment + "_1.p7s", read.GetFileSignature(1, 0)->Node()->FileName());
  EXPECT_EQ(1, read.GetFileResignCount(1, 0));
  TrustChain(kUser);
  read.GetFile(0)->CheckSign(false, true);
  read.GetFile(1)->CheckSign(false, true);
}

TEST_F(TarvexDocTest, APackageHoldsNoMoreFilesThanAnArchiveThatOpensAgain) {
  // The description, 65,533 documents and a signature make the 65,535
  // files an archive may hold: the package opens, saves and opens again.
  const int most = static_cast<int>(ZipLimits().entries) - 2;
  WriteLargePackage(Out("at-limit.zip"), most);
  CTarvexDoc package;
  ASSERT_TRUE(package.Open(Out("at-limit.zip")));
  ASSERT_TRUE(package.SaveAs(Out("saved.zip")));
  {
    CTarvexDoc reopened;
    ASSERT_TRUE(reopened.Open(Out("saved.zip")));
    EXPECT_EQ(most, reopened.GetFileCount());
    EXPECT_EQ(1, reopened.GetFileSignatureCount(0));
  }

  // A document more is refused before anything changes, and so is the
  // save of a signature more.
  const std::string over =
      "Число файлов пакета [65536] превышает предел [65535]: описание, документов [%d], "
      "подписей [%d]";
  EXPECT_EQ(Format(over, {most + 1, 1}), ErrorOf([&] { package.AddFile(); }));
  EXPECT_EQ(most, package.GetFileCount());
  EXPECT_EQ(most, package.Description().Documents().Count());
  auto signer = KeyOf("signer");
  package.GetFile(1)->SetContent("<x/>");
  package.GetFile(1)->Sign(signer.get());
  const std::string saved = ReadBytes(Out("saved.zip"));
  EXPECT_EQ(Format(over, {most, 2}), ErrorOf([&] { package.SaveAs(Out("saved.zip")); }));
  EXPECT_EQ(saved, ReadBytes(Out("saved.zip")));
  ASSERT_TRUE(package.Close());

  // A description of one document more does not open.
  WriteLargePackage(Out("over-limit.zip"), most + 1);
  CTarvexDoc refused;
  EXPECT_EQ(Format(over, {most + 1, 1}), ErrorOf([&] { refused.Open(Out("over-limit.zip")); }));
}

TEST_F(TarvexDocTest, TamperedDocumentsAreRefusedWhileTheOthersOfTheirPackageCheck) {
  CTarvexDoc package;
  Fill(package);
  // Large enough that the documents are hashed on several threads.
  std::string large(3 << 20, '\0');
  std::mt19937 random(18);
  for (char& byte : large) byte = static_cast<char>(random());
  CTarvexDocument* extract = package.AddFile();
  extract->SetDocType(4);
  extract->SetContentType("pdf");
  extract->SetOriginalFilename("выписка.pdf");
  extract->SetContent(large);
  auto signer = KeyOf("signer");
  auto signer2 = KeyOf("signer2");
  for (const char* name : {"заявление.xml", "платёж.pdf", "выписка.pdf"}) {
    ASSERT_TRUE(package.SignFile(name, signer.get()));
  }
  ASSERT_TRUE(package.SignFile("платёж.pdf", signer2.get()));
  ASSERT_TRUE(package.SaveAs(Out("package.zip")));
  std::string tampered = kPayment;
  tampered.back() ^= 1;
  std::vector<ZipEntry> entries = COsAbbreviaTool::ReadArchive(Out("package.zip"));
  std::vector<ZipEntryView> views;
  for (ZipEntry& entry : entries) {
    if (entry.name == package.GetFile(1)->GetFilename()) entry.bytes = tampered;
    // Inside the signature value, the message's last field.
    if (entry.name == package.GetFileSignature(0, 0)->Node()->FileName()) {
      entry.bytes[entry.bytes.size() - 5] ^= 1;
    }
    views.push_back({entry.name, entry.bytes});
  }
  COsAbbreviaTool::WriteArchive(Out("tampered.zip"), views);

  CTarvexDoc read;
  ASSERT_TRUE(read.Open(Out("tampered.zip")));
  TrustChain(kUser);
  // The messages of a check that hashes and verifies on its own.
  const auto refused = [&](int index, const std::string& content) {
    CStrArray signers;
    signers.OwnsObjects = StrArrayOwnership::Destroy;
    const std::string error = ErrorOf([&] {
      CTarvexCryptoTool::CheckSignatureEx(true, content, true, false, &signers,
                                          read.GetFileSignature(index, 0)->Content());
    });
    EXPECT_EQ(std::string::npos, error.find("no error")) << index;
    return "Ошибка при проверке подписи [#0]: " + error;
  };
  EXPECT_EQ(refused(1, tampered), ErrorOf([&] { read.GetFile(1)->CheckSign(false, true); }));
  EXPECT_EQ(refused(0, kStatement), ErrorOf([&] { read.GetFile(0)->CheckSign(false, true); }));
  EXPECT_NO_THROW(read.GetFile(2)->CheckSign(false, true));

  // A digest made for the checks goes with the content it was made of.
  read.GetFile(1)->SetContent(kPayment);
  EXPECT_NO_THROW(read.GetFile(1)->CheckSign(false, true));
  read.GetFile(2)->SetContent(large.substr(1));
  EXPECT_NE("no error", ErrorOf([&] { read.GetFile(2)->CheckSign(false, true); }));
  read.GetFile(2)->SetContent(large);
  EXPECT_NO_THROW(read.GetFile(2)->CheckSign(false, true));
}

TEST_F(TarvexDocTest, TheWorkingFolderLivesWhileThePackageIsOpen) {
  CTarvexDoc package;
  Fill(package);
  ASSERT_TRUE(package.SaveAs(Out("package.zip")));
  ASSERT_EQ(1u, WorkFolders().size());
  const std::string folder = WorkFolders()[0];
  EXPECT_EQ(38u, folder.size());
  EXPECT_EQ('{', folder.front());
  EXPECT_EQ(tmp_.File(folder) + "/", package.WorkFolder());

  ASSERT_TRUE(package.Open(Out("package.zip")));
  ASSERT_TRUE(package.Open(Out("package.zip")));
  EXPECT_EQ(1u, WorkFolders().size());
  EXPECT_NE(folder, WorkFolders()[0]);
  ASSERT_TRUE(package.Close());
  EXPECT_TRUE(WorkFolders().empty());
  EXPECT_FALSE(package.IsOpened());
  EXPECT_EQ("Документ не открыт", ErrorOf([&] { package.GetFileCount(); }));
  EXPECT_EQ("Документ не открыт", ErrorOf([&] { package.SaveAs(Out("x.zip")); }));
  {
    CTarvexDoc destroyed;
    ASSERT_TRUE(destroyed.New());
  }
  EXPECT_TRUE(WorkFolders().empty());
}

TEST_F(TarvexDocTest, SaveAsReplacesAnOldPackageOnlyWhenTheNewOneIsMade) {
  CTarvexDoc package;
  Fill(package);
  const std::string target = Out("package.zip");
  WriteBytes(target, "old");
  ASSERT_TRUE(package.SaveAs(target));
  CheckPackage(target);

  fs::permissions(target, fs::perms::owner_read);
  ASSERT_TRUE(package.SaveAs(target));
  CheckPackage(target);

  fs::create_directory(Out("folder.zip"));
  WriteBytes(Out("folder.zip/inside"), "x");
  EXPECT_EQ("Файл уже существует: продолжение невозможно [" + Out("folder.zip") + "]",
            ErrorOf([&] { package.SaveAs(Out("folder.zip")); }));
  EXPECT_EQ("Передан пустой аргумент: Имя файла", ErrorOf([&] { package.SaveAs(""); }));
  // A bare name lies in the current directory.
  const fs::path current = fs::current_path();
  fs::current_path(out_.Path());
  EXPECT_TRUE(package.SaveAs("bare.zip"));
  fs::current_path(current);
  CheckPackage(Out("bare.zip"));
  fs::remove(Out("bare.zip"));

  // A package that cannot be written leaves the old file as it was and no
  // archive behind.
  CTarvexDoc unnamed;
  ASSERT_TRUE(unnamed.New());
  unnamed.SetDocTransactType(1);
  unnamed.SetSenderType(5);
  unnamed.SetReceiverType(2);
  unnamed.SetReceiverIdentifier("0046");
  const std::string before = ReadBytes(target);
  EXPECT_EQ("Попытка записи пустого значения в атрибут [идентификаторСубъекта]",
            ErrorOf([&] { unnamed.SaveAs(target); }));
  EXPECT_EQ(before, ReadBytes(target));
  EXPECT_NE("no error", ErrorOf([&] { unnamed.SaveAs(Out("none.zip")); }));
  EXPECT_FALSE(fs::exists(Out("none.zip")));
  EXPECT_EQ((std::vector<std::string>{"folder.zip", "package.zip"}), OutNames());
  // The package stays open, so the save can be repeated.
  unnamed.SetSenderIdentifier("7701");
  EXPECT_TRUE(unnamed.SaveAs(Out("none.zip")));
}

// A bare name lies in the current folder, which is taken only by its exact
// cp1251 name: a folder that cp1251 cannot name is refused by name, and a
// look-alike beside it with "?" in the character's place, which holds a
// package of that name, is neither read nor written.
TEST_F(TarvexDocTest, ABareNameInAFolderCp1251CannotNameIsRefusedAndNoLookAlikeIsUsed) {
  const std::string folder = Out("Jos\xC3\xA9");
  const std::string look_alike = Out("Jos?");
  fs::create_directory(folder);
  fs::create_directory(look_alike);
  CTarvexDoc made;
  Fill(made);
  ASSERT_TRUE(made.SaveAs(Utf8ToAnsi(look_alike) + "/пакет.zip"));
  const std::string package = ReadBytes(look_alike + "/" + AnsiToUtf8("пакет.zip"));
  const std::string refusal = "Имя [" + Utf8ToAnsi(out_.Path()) +
                              "/Jos<U+00E9>] нельзя сохранить в кодировке Windows-1251: символ "
                              "[U+00E9]";
  struct Back {
    fs::path folder;
    ~Back() { fs::current_path(folder); }
  } back{fs::current_path()};
  fs::current_path(folder);

  CTarvexDoc opened;
  EXPECT_EQ(refusal, ErrorOf([&] { opened.Open(std::string("пакет.zip")); }));
  EXPECT_FALSE(opened.IsOpened());
  EXPECT_EQ(refusal, ErrorOf([&] { made.SaveAs("новый.zip"); }));
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_FALSE(fs::exists(look_alike + "/" + AnsiToUtf8("новый.zip")));
  EXPECT_EQ(package, ReadBytes(look_alike + "/" + AnsiToUtf8("пакет.zip")));
}

TEST_F(TarvexDocTest, CompressedDocumentsUnpackWithinTheBoundOfTheirArchive) {
  // Each document an archive of 4 MiB of zeros, the most the ratio lets
  // through: 1,000 of them in a few hundred KB would unpack to 4 GiB, and
  // 256 to the whole bound with the archive's own entries beside, so that
  // their save would not open again. Both are refused by what the
  // documents' archives declare, before any is inflated.
  const int zeros = 4 << 20;
  for (const int count : {1000, 256}) {
    WriteCompressedPackage(Out("compressed.zip"), count, ZerosArchive(zeros));
    const TimedAnswer refusal = InBoundedChildTimed(
        64 << 20, 10,
        [&] {
          CTarvexDoc package;
          return ErrorOf([&] { package.Open(Out("compressed.zip")); });
        },
        Out("answer"));
    EXPECT_EQ(ZipLimits().TotalSizeError(), refusal.answer) << count;
#ifndef __SANITIZE_ADDRESS__
    // Under the sanitizer's allocator the opening takes many times longer.
    EXPECT_LT(refusal.took, std::chrono::seconds(1)) << count;
#endif
    EXPECT_TRUE(WorkFolders().empty());
  }

  // Within the bound they open unpacked, and the save opens again.
  WriteCompressedPackage(Out("compressed.zip"), 3, ZerosArchive(zeros));
  CTarvexDoc package;
  ASSERT_TRUE(package.Open(Out("compressed.zip")));
  ASSERT_TRUE(package.SaveAs(Out("saved.zip")));
  CTarvexDoc reopened;
  ASSERT_TRUE(reopened.Open(Out("saved.zip")));
  ASSERT_EQ(3, reopened.GetFileCount());
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(reopened.GetFile(i)->IsCompressed());
    EXPECT_EQ(std::string(zeros, '\0'), reopened.GetFile(i)->Content());
  }
}

TEST_F(TarvexDocTest, SizesDeclaredBeyondTheBoundsAreRefusedWithTheLibrarysOwnMessage) {
  // An entry, or the one file of a compressed document, whose ZIP64 extra
  // field declares 2^64 - 2^62 unpacked bytes.
  const std::string size = std::to_string(~uint64_t{0} - (uint64_t{1} << 62) + 1);
  const std::string declared = PeerArchive("declare-size", "1 " + size + " 8");
  WriteBytes(Out("declared.zip"), declared);
  WriteCompressedPackage(Out("compressed.zip"), 1, declared);
  const std::string refused = "Размер файла [0] в архиве превышает предел [268435456] байт";
  const struct {
    std::string file;
    std::string error;
  } cases[] = {
      {Out("declared.zip"), "Неверный формат пакета: ошибка при разархивации [" + refused + "]"},
      {Out("compressed.zip"), refused},
  };
  for (const auto& c : cases) {
    CTarvexDoc package;
    EXPECT_EQ(c.error, ErrorOf([&] { package.Open(c.file); })) << c.file;
    EXPECT_FALSE(package.IsOpened()) << c.file;
    EXPECT_TRUE(WorkFolders().empty()) << c.file;
  }
}

TEST_F(TarvexDocTest, OpenRefusesWhatIsNotAPackage) {
  const std::string description = AnsiToUtf8("packageDescription.xml");
  MakeZip(Out("no-description.zip"), {{"other.xml", "<x/>"}});
  MakeZip(Out("control.zip"), {{std::string("a\0b.xml", 7), "<x/>"}});
  MakeZip(Out("twice.zip"), {{"a.xml", "1"}, {"a.xml", "2"}});
  WriteBytes(Out("not-a-zip.zip"), "PK but not really");

  CTarvexDoc good;
  Fill(good);
  good.GetFile(0)->Node()->SetDocumentType("ЗаявлениеИП");
  ASSERT_TRUE(good.SaveAs(Out("wrong-type.zip")));
  good.GetFile(0)->Node()->SetDocumentType("ЗаявлениеЮЛ");
  good.Description().SetThreadTypeCode("ЖЖ");
  ASSERT_TRUE(good.SaveAs(Out("unknown-flow.zip")));
  good.DeleteFile(1);
  good.DeleteFile(0);
  ASSERT_TRUE(good.SaveAs(Out("unknown-flow-empty.zip")));
  ASSERT_TRUE(good.Close());

  const struct {
    std::string file;
    std::string error;
  } cases[] = {
      {Out("missing.zip"), "Файл с пакетом [" + Out("missing.zip") + "] не существует!"},
      {Out("no-description.zip"),
       "Неверный формат пакета: не найден главный файл [packageDescription.xml]"},
      {Out("not-a-zip.zip"),
       "Неверный формат пакета: ошибка при разархивации [Ошибка при работе с "
       "архивом [" +
           Out("not-a-zip.zip") + "]: файл не является zip-архивом или обрезан]"},
      {Out("control.zip"),
       "Неверный формат пакета: ошибка при разархивации [Недопустимое имя "
       "файла в архиве: [a\\x00b.xml]]"},
      {Out("twice.zip"),
       "Неверный формат пакета: ошибка при разархивации [Файл [a.xml] "
       "встречается в архиве дважды]"},
      {Out("wrong-type.zip"),
       "Ожидается наименование типа документа по коду [01] - [ЗаявлениеЮЛ], встречено "
       "[ЗаявлениеИП]"},
      {Out("unknown-flow.zip"), "Неизвестный тип документооборота: [ЖЖ]"},
      {Out("unknown-flow-empty.zip"), "no error"},
  };
  for (const auto& c : cases) {
    CTarvexDoc package;
    const std::string error = ErrorOf([&] { package.Open(c.file); });
    EXPECT_EQ(c.error, error) << c.file;
    // A failed open leaves the package closed and nothing of it in TMP.
    EXPECT_EQ(error == "no error", package.IsOpened()) << c.file;
    EXPECT_EQ(error == "no error", !WorkFolders().empty()) << c.file;
    EXPECT_TRUE(package.Close());
    EXPECT_TRUE(WorkFolders().empty()) << c.file;
  }
}

TEST_F(TarvexDocTest, ADescriptionWhoseFilesWouldOverwriteOneAnotherIsRefused) {
  const SignedPackage good = SaveSigned();
  const std::string& saved = good.file;
  const std::string& code0 = good.code0;
  const std::string& code1 = good.code1;
  const std::string& name0 = good.name0;
  const std::string name1 = "\"" + good.name1 + "\"";
  const std::string signature = "<подпись имяФайла=\"" + name0 + "_1.p7s\" роль=\"заявитель\"/>";
  const std::string content1 = "<содержимое имяФайла=" + name1 + "/>";
  const auto twice = [&](int first, int second) {
    return Format(
        "Файл [%s_1.p7s] назван дважды: подпись документа [#%d] и подпись документа [#%d]",
        {name0, first, second});
  };

  const struct {
    std::string from, to, error;
  } cases[] = {
      {name1, "\"" + name0 + "\"",
       "Файл [" + name0 + "] назван дважды: содержимое документа [#0] и содержимое документа [#1]"},
      {"\"" + code1 + "\"", "\"" + code0 + "\"",
       "Документы [#0] и [#1] имеют один идентификатор документа [" + code0 + "]"},
      {name1, "\"packageDescription.xml\"",
       "Файл [packageDescription.xml] назван дважды: описание пакета и содержимое документа [#1]"},
      {name1, "\"" + name0 + "_1.p7s\"",
       "Файл [" + name0 +
           "_1.p7s] назван дважды: содержимое документа [#1] и подпись документа [#0]"},
      // One signature file listed twice would open as two signatures of one
      // signer, each checked, and save as two files of the same bytes.
      {signature, signature + signature, twice(0, 0)},
      {signature,
       "<подпись имяФайла=\"" + name0 + "_1.p7s\" роль=\"заявитель\">" + signature + "</подпись>",
       twice(0, 0)},
      {content1, content1 + signature, twice(0, 1)},
  };
  for (const auto& c : cases) {
    Rewrite(saved, Out("clash.zip"), c.from, c.to);
    CTarvexDoc package;
    EXPECT_EQ(c.error, ErrorOf([&] { package.Open(Out("clash.zip")); }));
  }
}

// A description that names no file for a signature or a document would
// open it empty, and a save would write an empty file where the archive
// held the signature or the content.
TEST_F(TarvexDocTest, ADescriptionThatNamesNoFileForBytesTheArchiveHoldsIsRefused) {
  const SignedPackage good = SaveSigned();
  const std::string& saved = good.file;
  const std::string& name0 = good.name0;
  const std::string& name1 = good.name1;
  const std::string content0 = "<содержимое имяФайла=\"" + name0 + "\"/>";

  const struct {
    std::string from, to, error;
  } cases[] = {
      {"имяФайла=\"" + name0 + "_1.p7s\" ", "", "Передан пустой аргумент: FileName"},
      {content0, "",
       "У документа [#0] в описании нет содержимого, а в пакете есть файл [" + name0 +
           "], который сохранение заменило бы пустым"},
  };
  for (const auto& c : cases) {
    Rewrite(saved, Out("unnamed.zip"), c.from, c.to);
    CTarvexDoc package;
    EXPECT_EQ(c.error, ErrorOf([&] { package.Open(Out("unnamed.zip")); }));
    EXPECT_FALSE(package.IsOpened());
  }

  // Without a file of the name a save gives it, a document that names no
  // content opens empty, as one whose content is empty does; neither loses
  // a byte on saving, and what was saved opens again the same.
  Rewrite(saved, Out("no-content.zip"), "<содержимое имяФайла=\"" + name1 + "\"/>", "", name1);
  CTarvexDoc package;
  ASSERT_EQ("no error", ErrorOf([&] { package.Open(Out("no-content.zip")); }));
  EXPECT_EQ("", package.GetFile(1)->Content());
  CTarvexDocument* empty = package.AddFile();
  empty->SetDocType(4);
  empty->SetContentType("pdf");
  empty->SetOriginalFilename("пусто.pdf");
  ASSERT_TRUE(package.SaveAs(Out("resaved.zip")));
  ASSERT_TRUE(package.Close());
  for (int round = 0; round < 2; ++round) {
    CTarvexDoc again;
    ASSERT_EQ("no error", ErrorOf([&] { again.Open(Out("resaved.zip")); })) << round;
    ASSERT_EQ(3, again.GetFileCount());
    EXPECT_EQ(kStatement, again.GetFile(0)->Content());
    EXPECT_EQ("", again.GetFile(1)->Content());
    EXPECT_EQ("", again.GetFile(2)->Content());
    TrustChain(kUser);
    again.GetFile(0)->CheckSign(false, true);
    ASSERT_TRUE(again.SaveAs(Out("resaved.zip")));
  }
}

TEST_F(TarvexDocTest, NamesAClientWouldMakeClashAreRefusedBeforeAnythingIsWritten) {
  CTarvexDoc package;
  Fill(package);
  auto signer = KeyOf("signer");
  ASSERT_TRUE(package.SignFile("заявление.xml", signer.get()));
  CTarvexDocument* statement = package.GetFile(0);
  CTarvexDocument* payment = package.GetFile(1);
  const std::string name0 = statement->GetFilename();
  const std::string code0 = statement->GetDocumentCode();
  const std::string code1 = payment->GetDocumentCode();

  EXPECT_EQ("Файл [" + name0 +
                "] назван дважды: содержимое документа [#0] и содержимое "
                "документа [#1]",
            ErrorOf([&] { package.SetDocumentFilename(payment, name0); }));
  EXPECT_EQ("Файл [" + name0 +
                "_1.p7s] назван дважды: подпись документа [#0] и содержимое "
                "документа [#1]",
            ErrorOf([&] { package.SetDocumentFilename(payment, name0 + "_1.p7s"); }));
  EXPECT_EQ(
      "Файл [packageDescription.xml] назван дважды: описание пакета и содержимое "
      "документа [#1]",
      ErrorOf([&] { package.SetDocumentFilename(payment, "packageDescription.xml"); }));
  EXPECT_EQ("", payment->Node()->FileName());
  EXPECT_EQ("Документы [#0] и [#1] имеют один идентификатор документа [" + code0 + "]",
            ErrorOf([&] { package.SetDocumentCode(payment, code0); }));
  EXPECT_EQ(code1, payment->GetDocumentCode());
  package.SetDocumentFilename(payment, "платёж.pdf");
  EXPECT_EQ("платёж.pdf", payment->GetFilename());

  // A clash made past those checks stops the save before it writes.
  const std::string target = Out("package.zip");
  WriteBytes(target, "old");
  payment->SetFilename(name0);
  EXPECT_EQ("Файл [" + name0 +
                "] назван дважды: содержимое документа [#0] и содержимое "
                "документа [#1]",
            ErrorOf([&] { package.SaveAs(target); }));
  EXPECT_EQ("old", ReadBytes(target));
  EXPECT_EQ((std::vector<std::string>{"package.zip"}), OutNames());
}

TEST_F(TarvexDocTest, TheNameChecksFollowEveryChangeThatMakesOrEndsAClash) {
  CTarvexDoc package;
  Fill(package);
  auto signer = KeyOf("signer");
  auto signer2 = KeyOf("signer2");
  CTarvexDocument* statement = package.GetFile(0);
  CTarvexDocument* payment = package.GetFile(1);
  const std::string name0 = statement->GetFilename();
  // Every change below passes no check of its own; the next check sees
  // what it made, with the save's own walk of every name.
  const auto expect_clash = [&](const std::string& error) {
    EXPECT_EQ(error, ErrorOf([&] { package.CheckFileNames(); }));
    if (error != "no error") {
      EXPECT_EQ(error, ErrorOf([&] { package.SaveAs(Out("p.zip")); }));
    }
  };
  const auto of_signature = [&](const std::string& file) {
    return "Файл [" + file + "] назван дважды: подпись документа [#0] и содержимое документа [#1]";
  };

  payment->SetFilename(name0 + "_2.p7s");
  ASSERT_TRUE(package.SignFile("заявление.xml", signer.get()));
  expect_clash("no error");
  statement->Sign(signer2.get());
  expect_clash(of_signature(name0 + "_2.p7s"));
  ASSERT_TRUE(package.DeleteFileSignature(0, 1));
  expect_clash("no error");

  payment->SetFilename(name0 + "_1.p7s_1.p7s");
  expect_clash("no error");
  ASSERT_TRUE(package.ReSignFile("заявление.xml", signer2.get()));
  expect_clash(of_signature(name0 + "_1.p7s_1.p7s"));
  ASSERT_TRUE(package.DeleteFileResignatures(0, 0));
  expect_clash("no error");
  statement->GetSignature(0)->Resign(signer2.get());
  expect_clash(of_signature(name0 + "_1.p7s_1.p7s"));
  ASSERT_TRUE(package.DeleteFileSignatures(0));
  expect_clash("no error");

  // The content name a save makes follows the type and the original
  // name's extension.
  payment->SetFilename("");
  std::string as_statement;
  payment->SetDocType(1);
  ASSERT_TRUE(payment->PlannedFilename(as_statement));
  payment->SetDocType(4);
  std::string as_text;
  payment->SetOriginalFilename("платёж.txt");
  ASSERT_TRUE(payment->PlannedFilename(as_text));
  payment->SetOriginalFilename("платёж.pdf");
  CTarvexDocument* extract = package.AddFile();
  extract->SetDocType(4);
  extract->SetOriginalFilename("выписка.pdf");
  extract->SetContent("%PDF выписка");
  extract->SetFilename(as_statement);
  expect_clash("no error");
  const auto of_contents = [&](const std::string& file, int first, int second) {
    return Format(
        "Файл [%s] назван дважды: содержимое документа [#%d] и содержимое документа [#%d]",
        {file, first, second});
  };
  payment->SetDocType(1);
  expect_clash(of_contents(as_statement, 1, 2));
  payment->SetDocType(4);
  expect_clash("no error");
  extract->SetFilename(as_text);
  payment->SetOriginalFilename("C:\\платёж.txt");
  expect_clash(of_contents(as_text, 1, 2));
  payment->SetOriginalFilename("платёж.pdf");
  expect_clash("no error");

  const std::string code1 = payment->GetDocumentCode();
  extract->SetDocumentCode(code1);
  expect_clash("Документы [#1] и [#2] имеют один идентификатор документа [" + code1 + "]");
  // The clash leaves with the document; the rest move up.
  ASSERT_TRUE(package.DeleteFile(1));
  expect_clash("no error");
  extract->SetFilename(name0);
  expect_clash(of_contents(name0, 0, 1));
  extract->SetFilename("выписка.pdf");
  expect_clash("no error");

  // Documents are signed by their original name as it is now, the first
  // of a name first.
  statement->SetOriginalFilename("выписка.pdf");
  EXPECT_EQ("Документ с именем [заявление.xml] не найден",
            ErrorOf([&] { package.SignFile("заявление.xml", signer.get()); }));
  ASSERT_TRUE(package.SignFile("выписка.pdf", signer.get()));
  EXPECT_EQ(1, statement->GetSignatureCount());
  EXPECT_EQ(0, extract->GetSignatureCount());
  ASSERT_TRUE(package.DeleteFile(0));
  ASSERT_TRUE(package.SignFile("выписка.pdf", signer.get()));
  EXPECT_EQ(1, extract->GetSignatureCount());
}

TEST_F(TarvexDocTest, TheFileLimitOfAnAddedDocumentFollowsEverySignatureChange) {
  const int most = static_cast<int>(ZipLimits().entries) - 2;
  WriteLargePackage(Out("at-limit.zip"), most);
  CTarvexDoc package;
  ASSERT_TRUE(package.Open(Out("at-limit.zip")));
  const std::string over =
      "Число файлов пакета [%d] превышает предел [65535]: описание, документов [%d], "
      "подписей [%d]";
  // The first document's one signature goes: a document more fits, and
  // then no other.
  ASSERT_TRUE(package.DeleteFileSignatures(0));
  ASSERT_NE(nullptr, package.AddFile());
  EXPECT_EQ(Format(over, {65536, most + 2, 0}), ErrorOf([&] { package.AddFile(); }));
  ASSERT_TRUE(package.DeleteFile(most));

  auto signer = KeyOf("signer");
  auto signer2 = KeyOf("signer2");
  CTarvexDocument* document = package.GetFile(1);
  document->SetContent("<x/>");
  document->Sign(signer.get());
  document->Resign(signer2.get());
  EXPECT_EQ(Format(over, {65537, most + 1, 2}), ErrorOf([&] { package.AddFile(); }));
  ASSERT_TRUE(package.DeleteFileResignatures(1, 0));
  EXPECT_EQ(Format(over, {65536, most + 1, 1}), ErrorOf([&] { package.AddFile(); }));
  ASSERT_TRUE(package.DeleteFileSignature(1, 0));
  EXPECT_NE(nullptr, package.AddFile());
  EXPECT_EQ(most + 1, package.GetFileCount());
}

TEST_F(TarvexDocTest, APackageMadeWithSmallerLimitsKeepsToItsOwnFileLimit) {
  // Five files: the description, two documents and two signatures.
  const ZipLimits limits{.entries = 5};
  CTarvexDoc package(limits);
  Fill(package);
  auto signer = KeyOf("signer");
  ASSERT_TRUE(package.SignFile("заявление.xml", signer.get()));
  ASSERT_TRUE(package.SignFile("платёж.pdf", signer.get()));
  const std::string over =
      "Число файлов пакета [6] превышает предел [5]: описание, документов [%d], подписей [%d]";
  EXPECT_EQ(Format(over, {3, 2}), ErrorOf([&] { package.AddFile(); }));
  EXPECT_EQ(2, package.GetFileCount());

  // A countersignature more is refused on saving, before anything is
  // written.
  ASSERT_TRUE(package.ReSignFile("заявление.xml", signer.get()));
  EXPECT_EQ(Format(over, {2, 3}), ErrorOf([&] { package.SaveAs(Out("over.zip")); }));
  EXPECT_FALSE(fs::exists(Out("over.zip")));

  // What the package saves within its limits opens again within them.
  ASSERT_TRUE(package.DeleteFileResignatures(0, 0));
  ASSERT_TRUE(package.SaveAs(Out("package.zip")));
  EXPECT_EQ("5\n", RunCommand("python3 -c 'import sys, zipfile; "
                              "print(len(zipfile.ZipFile(sys.argv[1]).namelist()))' " +
                              Quoted(Out("package.zip")))
                       .output);
  CTarvexDoc reopened(limits);
  ASSERT_TRUE(reopened.Open(Out("package.zip")));
  EXPECT_EQ(2, reopened.GetFileCount());
  EXPECT_EQ(Format(over, {3, 2}), ErrorOf([&] { reopened.AddFile(); }));
}

TEST_F(TarvexDocTest, AddingAndNamingADocumentCostsTheSameWhateverThePackagesSize) {
  // Adding as a client does, with the checked renames, one document after
  // another: the best of three runs of 8,000 against 2,000 documents,
  // which is 4 when each costs the same and 16 when each walks the
  // package.
  const auto add = [&](int documents) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
      CTarvexDoc package;
      EXPECT_TRUE(package.New());
      package.SetDocTransactType(1);
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < documents; ++i) {
        CTarvexDocument* document = package.AddFile();
        document->SetDocType(4);
        document->SetContentType("pdf");
        document->SetOriginalFilename(Format("%d.pdf", {i}));
        document->SetContent("%PDF");
        package.CheckFileNames();
        const std::string number = std::to_string(i);
        package.SetDocumentCode(document, std::string(32 - number.size(), '0') + number);
        package.SetDocumentFilename(document, Format("документ %d.pdf", {i}));
      }
      best = std::min(
          best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      EXPECT_EQ(documents, package.GetFileCount());
    }
    return best;
  };
  const double small = add(2000);
  const double large = add(8000);
  EXPECT_LT(large / small, 8) << small << " s, " << large << " s";
}

TEST_F(TarvexDocTest, SaveAsReplacesAnOldPackageInOneStep) {
  CTarvexDoc package;
  Fill(package);
  const std::string target = Out("package.zip");
  WriteBytes(target, "old");
  // The old package is never deleted: the new one is renamed over it.
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_LE(0, watch);
  ASSERT_LE(0, inotify_add_watch(watch, out_.Path().c_str(), IN_DELETE | IN_MOVED_TO));
  ASSERT_TRUE(package.SaveAs(target));
  alignas(inotify_event) char events[4096];
  const ssize_t size = ::read(watch, events, sizeof events);
  ::close(watch);
  std::vector<std::string> seen;
  for (ssize_t at = 0; at < size;) {
    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
    seen.push_back(std::string(event->mask & IN_DELETE ? "delete " : "move ") + event->name);
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
  }
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ("move package.zip", seen.back());
  EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), "delete package.zip"));
  CheckPackage(target);
}

TEST_F(TarvexDocTest, ThePackagesDocumentsStayOutOfOtherUsersReach) {
  CTarvexDoc package;
  Fill(package);
  ASSERT_TRUE(package.SaveAs(Out("package.zip")));
  ASSERT_TRUE(package.Open(Out("package.zip")));
  struct stat folder;
  ASSERT_EQ(0, ::stat(SysPath(package.WorkFolder()).c_str(), &folder));
  EXPECT_EQ(0700u, folder.st_mode & 07777);
  // The documents are held in memory: nothing of them lies in the folder.
  EXPECT_TRUE(fs::is_empty(SysPath(package.WorkFolder())));
  ASSERT_TRUE(package.SaveAs(Out("again.zip")));
  EXPECT_TRUE(fs::is_empty(SysPath(package.WorkFolder())));
}

TEST_F(TarvexDocTest, AnArchiveWriteThatFailsMidwayLeavesTheOldPackageAndNoTemporaryFile) {
  CTarvexDoc package;
  Fill(package);
  std::string noise(256 << 10, '\0');
  std::mt19937 random(7);
  for (char& c : noise) c = static_cast<char>(random());
  package.GetFile(1)->SetContent(noise);
  const std::string target = Out("package.zip");
  WriteBytes(target, "old");
  // Files of this process may grow to 4 KiB only, as on a full disk: the
  // archive's write fails after its first bytes.
  rlimit before{};
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &before));
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 4096;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
  const std::string error = ErrorOf([&] { package.SaveAs(target); });
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(0u, error.find("Не удалось записать файл пакета [" + target + "]: ")) << error;
  EXPECT_NE(std::string::npos,
            error.find("ошибка записи: Размер файла превышает установленное ограничение, и файл "
                       "не может быть сохранен"))
      << error;
  EXPECT_EQ("old", ReadBytes(target));
  EXPECT_EQ((std::vector<std::string>{"package.zip"}), OutNames());
  // The package is as it was, and the next save succeeds.
  ASSERT_TRUE(package.SaveAs(target));
  CheckPackage(target);
}

// The archive, which libzip writes through a temporary file of its own and
// which is then written again in place, is flushed after its last write
// and before it is renamed over the package, and the folder after the
// rename: a power cut after a save cannot leave an empty package.
TEST_F(TarvexDocTest, ASavedPackageIsFlushedBeforeItsRenameAndItsFolderAfter) {
  CTarvexDoc package;
  Fill(package);
  const std::string target = Out("package.zip");
  WriteBytes(target, "old");
  TraceSystemCalls(out_.Path());
  ASSERT_TRUE(package.SaveAs(target));
  EXPECT_TRUE(FlushedAroundRename(TracedSystemCalls(), target));
  TraceSystemCalls("");
  CheckPackage(target);
}

// A write, close or flush that fails is a failed save, named with the
// package and the system's reason; the old package stays whole and no
// temporary file stays. Only the folder's flush comes after the rename.
TEST_F(TarvexDocTest, AFailedWriteCloseOrFlushOfThePackageIsAFailedSave) {
  CTarvexDoc package;
  Fill(package);
  const std::string target = Out("package.zip");
  const std::string io_error = "Запрос не был выполнен из-за ошибки ввода/вывода на устройстве";
  const struct {
    std::string rules;
    std::string reason;
    bool replaced;
  } cases[] = {
      {"fwrite:.tmp:ENOSPC", "Недостаточно места на диске", false},
      {"fclose:.tmp:EDQUOT", "Недостаточно места на диске", false},
      {"fsync:.tmp:EIO", io_error, false},
      {"close:.tmp:EIO", io_error, false},
      {"fsync:" + out_.Path() + ":EIO:2", io_error, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rules);
    WriteBytes(target, "old");
    SetSystemCallFaults(c.rules);
    const std::string error = ErrorOf([&] { package.SaveAs(target); });
    SetSystemCallFaults("");
    EXPECT_EQ(0u, error.find("Не удалось записать файл пакета [" + target + "]: ")) << error;
    EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
    if (c.replaced) {
      CheckPackage(target);
    } else {
      EXPECT_EQ("old", ReadBytes(target));
    }
    EXPECT_EQ((std::vector<std::string>{"package.zip"}), OutNames());
  }
}

TEST_F(TarvexDocTest, ContentDeflatedWhileItIsSignedIsSavedOnlyWhileItStands) {
  CTarvexDoc package;
  Fill(package);
  std::string big;
  while (big.size() < (3 << 20)) big += "строка " + std::to_string(big.size()) + "\n";
  package.GetFile(1)->SetContent(big);
  auto signer = KeyOf("signer");
  ASSERT_TRUE(package.SignFile("платёж.pdf", signer.get()));
  ASSERT_TRUE(package.SaveAs(Out("signed.zip")));
  CheckPackage(Out("signed.zip"));
  CTarvexDoc read;
  ASSERT_TRUE(read.Open(Out("signed.zip")));
  EXPECT_EQ(big, read.GetFile(1)->Content());

  // Content changed after signing is what the next save holds.
  package.GetFile(1)->SetContent(big + "изменено");
  ASSERT_TRUE(package.SaveAs(Out("changed.zip")));
  ASSERT_TRUE(read.Open(Out("changed.zip")));
  EXPECT_EQ(big + "изменено", read.GetFile(1)->Content());
}

TEST_F(TarvexDocTest, IndexesAndNamesAreChecked) {
  CTarvexDoc package;
  ASSERT_TRUE(package.New());
  EXPECT_EQ("Неизвестный тип документооборота: []", ErrorOf([&] { package.AddFile(); }));
  EXPECT_EQ(0, package.Description().Documents().Count());
  EXPECT_EQ("Неизвестный тип транзакции: [99]", ErrorOf([&] { package.SetDocTransactType(99); }));
  EXPECT_EQ("Передан пустой аргумент: SubjectIdentifier",
            ErrorOf([&] { package.SetSenderIdentifier(""); }));

  Fill(package);
  auto key = std::make_unique<CTarvexKey>();
  const struct {
    std::function<void()> call;
    std::string error;
  } cases[] = {
      {[&] { package.GetFile(2); },
       "Значение параметра FileIndex (2) должно находиться в интервале от 0 до 1"},
      {[&] { package.DeleteFile(-1); },
       "Значение параметра iFileIndex (-1) должно находиться в интервале от 0 до 1"},
      {[&] { package.GetFileSignature(0, 0); },
       "iSignaturesCount: ошибка задания диапазона - минимальное значение (0) больше "
       "максимального(-1)"},
      {[&] { package.SignFile("нет.xml", key.get()); }, "Документ с именем [нет.xml] не найден"},
      {[&] { package.SignFile("", key.get()); }, "Передан пустой аргумент: Filename"},
      {[&] { package.SignFile("заявление.xml", nullptr); }, "Передан пустой аргумент: pKey"},
      {[&] { package.Encrypt(nullptr); }, "Передан пустой аргумент: pKey"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error, ErrorOf(c.call));
  EXPECT_EQ(2, package.GetFileCount());
}

TEST_F(TarvexDocTest, EncryptedDocumentsTravelEncryptedAndDecrypt) {
  auto signer = KeyOf("signer");  // the receiver's "MY" key, for decrypting
  CTarvexDoc package;
  Fill(package);
  ASSERT_TRUE(package.SignFile("заявление.xml", signer.get()));
  auto receiver = std::make_unique<CTarvexKey>();
  receiver->SetCertificateBody(Pki("signer.cer"));
  ASSERT_TRUE(package.Encrypt(receiver.get()));
  ASSERT_TRUE(package.SaveAs(Out("package.zip")));

  const std::string lines = Utf8ToAnsi(CheckPackage(Out("package.zip")));
  const std::string name0 = package.GetFile(0)->GetFilename();
  const std::string name1 = package.GetFile(1)->GetFilename();
  EXPECT_NE(std::string::npos, lines.find(name0 + " true ")) << lines;
  EXPECT_NE(std::string::npos, lines.find(name1 + " false ")) << lines;
  // openssl opens the encrypted content with the receiver's key.
  const std::string peer = roots_.Dir().File("peer");
  EXPECT_EQ(0, RunCommand("openssl cms -decrypt -engine gost -binary -inform DER -in " +
                          Quoted(peer + "/" + name0) + " -recip " + Quoted(Pem("signer")) +
                          " -inkey " + Quoted(PkiPath("signer.key")) + " -out " +
                          Quoted(File("decrypted")) + " 2>/dev/null")
                   .status);
  EXPECT_EQ(kStatement, ReadBytes(File("decrypted")));
  EXPECT_EQ(kPayment, ReadBytes(peer + "/" + name1));

  CTarvexDoc read;
  ASSERT_TRUE(read.Open(Out("package.zip")));
  EXPECT_TRUE(read.GetFile(0)->IsEncrypted());
  EXPECT_EQ("", read.GetFile(0)->PlainContent());
  ASSERT_TRUE(read.Decrypt());
  EXPECT_FALSE(read.GetFile(0)->IsEncrypted());
  EXPECT_EQ(kStatement, read.GetFile(0)->Content());
  EXPECT_EQ(kStatement, read.GetFile(0)->PlainContent());
  TrustChain(kUser);
  read.GetFile(0)->CheckSign(false, true);
}

TEST_F(TarvexDocTest, ARefusedEncryptionLeavesThePackageAsItWas) {
  // An envelope for the signer's certificate is some 400 bytes longer than
  // its content. Each package below fits an archive, description and all,
  // and leaves no more room than one document may take.
  const ZipLimits limits{.entry_size = 4000, .total_size = 8000};
  auto receiver = std::make_unique<CTarvexKey>();
  receiver->SetCertificateBody(Pki("signer.cer"));
  auto unknown = std::make_unique<CTarvexKey>();  // not in "addressbook"
  unknown->SetSha1(ThumbprintOf("signer2"));
  auto garbled = std::make_unique<CTarvexKey>();
  garbled->SetCertificateBody("no certificate");
  const std::string file_error = "Размер файла [заявление.xml] превышает предел [4000] байт";
  const struct {
    const char* what;
    size_t statement;  // the statement's and the scan's sizes; both are encrypted
    size_t scan;
    CTarvexKey* key;
    std::string error;
  } cases[] = {
      // Refused before it is encrypted: the receiver is not even looked for.
      {"a statement of the file bound", 4000, 10, unknown.get(), file_error},
      {"a statement whose envelope passes the file bound", 3900, 100, receiver.get(), file_error},
      // The statement, encrypted first, is taken back.
      {"a scan whose envelope passes the file bound", 100, 3900, receiver.get(),
       "Размер файла [scan.tif] превышает предел [4000] байт"},
      {"an unknown receiver", 3000, 1000, unknown.get(),
       "Сертификат для шифрования с отпечатком [" + ThumbprintOf("signer2") +
           "] не найден в храниилище \"Другие пользователи\""},
      {"no certificate", 3000, 1000, garbled.get(),
       "System Error.  Code: -2146881269.\r\nASN1: обнаружено неверное значение тега"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CTarvexDoc package(limits);
    Fill(package);
    package.GetFile(0)->SetContent(std::string(c.statement, 's'));
    CTarvexDocument* scan = package.AddFile();
    scan->SetDocType(3);
    scan->SetContentType("tif");
    scan->SetOriginalFilename("scan.tif");
    scan->SetContent(std::string(c.scan, 't'));
    const std::vector<std::string> before = {package.GetFile(0)->Content(), kPayment,
                                             scan->Content()};

    EXPECT_EQ(c.error, ErrorOf([&] { package.Encrypt(c.key); }));
    int64_t room = limits.total_size;
    for (int i = 0; i < package.GetFileCount(); ++i) {
      const CTarvexDocument* document = package.GetFile(i);
      EXPECT_FALSE(document->IsEncrypted()) << i;
      EXPECT_EQ(before[i], document->Content()) << i;
      EXPECT_EQ(before[i], document->PlainContent()) << i;
      room -= static_cast<int64_t>(before[i].size());
    }
    // The package counts the contents as before: what is left takes a
    // document of exactly that size.
    CTarvexDocument* last = package.AddFile();
    last->SetDocType(3);
    last->SetOriginalFilename("last.pdf");
    EXPECT_EQ("Общий размер файлов пакета с файлом [last.pdf] превышает предел [8000] байт",
              ErrorOf([&] { last->SetContent(std::string(room + 1, 'l')); }));
    EXPECT_EQ("no error", ErrorOf([&] { last->SetContent(std::string(room, 'l')); }));
    ASSERT_TRUE(package.DeleteFile(3));
    // What is saved is what the documents held.
    ASSERT_TRUE(package.SaveAs(Out("package.zip")));
    CTarvexDoc read(limits);
    ASSERT_TRUE(read.Open(Out("package.zip")));
    for (int i = 0; i < read.GetFileCount(); ++i) {
      EXPECT_FALSE(read.GetFile(i)->IsEncrypted()) << i;
      EXPECT_EQ(before[i], read.GetFile(i)->Content()) << i;
    }
  }

  // A statement of the bound a package has by default, as a user meets
  // it: refused before it is encrypted, and kept.
  CTarvexDoc package;
  Fill(package);
  const auto bound = static_cast<size_t>(ZipLimits().entry_size);
  CTarvexDocument* statement = package.GetFile(0);
  statement->SetContent(std::string(bound, 's'));
  EXPECT_EQ("Размер файла [заявление.xml] превышает предел [268435456] байт",
            ErrorOf([&] { package.Encrypt(receiver.get()); }));
  EXPECT_FALSE(statement->IsEncrypted());
  EXPECT_EQ(bound, statement->Content().size());
  EXPECT_EQ(std::string::npos, statement->Content().find_first_not_of('s'));
  EXPECT_EQ(&statement->Content(), &statement->PlainContent());
}

TEST_F(TarvexDocTest, ContentASavedArchiveCouldNotHoldIsRefusedAsItIsAdded) {
  const ZipLimits limits{.entry_size = 2000, .total_size = 4000};
  CTarvexDoc package(limits);
  Fill(package);
  const auto filled = static_cast<int64_t>(kStatement.size() + kPayment.size());
  // A document added as the package object adds one, and taken out again
  // when its content is refused, which leaves the content as it was.
  const auto add_to = [](CTarvexDoc& to, const std::string& name, int64_t size) {
    CTarvexDocument* document = to.AddFile();
    document->SetDocType(3);
    document->SetContentType("pdf");
    document->SetOriginalFilename(name);
    const std::string error = ErrorOf([&] { document->SetContent(std::string(size, 'x')); });
    if (error != "no error") {
      EXPECT_EQ("", document->Content());
      to.DeleteFile(to.GetFileCount() - 1);
    }
    return error;
  };
  const auto add = [&](const std::string& name, int64_t size) {
    return add_to(package, name, size);
  };
  const std::string total_error =
      "Общий размер файлов пакета с файлом [b.pdf] превышает предел [4000] байт";
  EXPECT_EQ("Размер файла [a.pdf] превышает предел [2000] байт", add("a.pdf", 2001));
  EXPECT_EQ("no error", add("a.pdf", 2000));
  EXPECT_EQ(total_error, add("b.pdf", 4000 - filled - 2000 + 1));
  EXPECT_EQ("no error", add("b.pdf", 4000 - filled - 2000));
  // A content in place of another counts only what it adds.
  CTarvexDocument* last = package.GetFile(3);
  EXPECT_EQ("no error",
            ErrorOf([&] { last->SetContent(std::string(last->Content().size(), 'y')); }));
  EXPECT_EQ(total_error, ErrorOf([&] { last->SetContent(last->Content() + "y"); }));
  EXPECT_EQ(std::string(last->Content().size(), 'y'), last->Content());
  // What the contents leave is less than the description takes: the save
  // is refused before anything is written.
  EXPECT_EQ("Не удалось записать файл пакета [" + Out("full.zip") +
                "]: Общий размер файлов пакета с файлом [packageDescription.xml] превышает предел "
                "[4000] байт",
            ErrorOf([&] { package.SaveAs(Out("full.zip")); }));
  EXPECT_FALSE(fs::exists(Out("full.zip")));

  // A document that goes gives its room back; the package opened again
  // counts the contents it read.
  ASSERT_TRUE(package.DeleteFile(3));
  EXPECT_EQ("no error", add("b.pdf", 4000 - filled - 2000));
  ASSERT_TRUE(package.DeleteFile(3));
  ASSERT_TRUE(package.SaveAs(Out("package.zip")));
  CTarvexDoc reopened(limits);
  ASSERT_TRUE(reopened.Open(Out("package.zip")));
  EXPECT_EQ(total_error, add_to(reopened, "b.pdf", 4000 - filled - 2000 + 1));
  EXPECT_EQ("no error", add_to(reopened, "b.pdf", 4000 - filled - 2000));
}

TEST_F(TarvexDocTest, ABlankScanThatDeflatesPastTheRatioOpensAgain) {
  // 4,194,305 zero bytes deflate over 1000 to 1, past the 500 to 1 that
  // opening takes above 4 MiB.
  CTarvexDoc package;
  Fill(package);
  const std::string blank((4 << 20) + 1, '\0');
  package.GetFile(1)->SetContent(blank);
  ASSERT_TRUE(package.SaveAs(Out("blank.zip")));
  CTarvexDoc reopened;
  ASSERT_TRUE(reopened.Open(Out("blank.zip")));
  EXPECT_TRUE(reopened.GetFile(1)->Content() == blank);
}

TEST_F(TarvexDocTest, ACompressedDocumentEncryptedForTheReceiverOpensAndUnpacksOnDecrypting) {
  // Its content is enveloped data, no zip archive, until it is decrypted:
  // what it unpacks to is not asked before.
  auto signer = KeyOf("signer");  // the receiver's "MY" key, for decrypting
  CTarvexDoc package;
  Fill(package);
  package.GetFile(0)->SetContent(
      PeerArchive("make", BinToHexStr("заявление.xml") + "=" + BinToHexStr(kStatement)));
  auto receiver = std::make_unique<CTarvexKey>();
  receiver->SetCertificateBody(Pki("signer.cer"));
  ASSERT_TRUE(package.Encrypt(receiver.get()));
  ASSERT_TRUE(package.SaveAs(Out("plain.zip")));
  // The statement is the first document of the description.
  Rewrite(Out("plain.zip"), Out("package.zip"), "сжат=\"false\"", "сжат=\"true\"");

  CTarvexDoc read;
  ASSERT_TRUE(read.Open(Out("package.zip")));
  EXPECT_TRUE(read.GetFile(0)->IsEncrypted());
  EXPECT_TRUE(read.GetFile(0)->IsCompressed());
  ASSERT_TRUE(read.Decrypt());
  EXPECT_FALSE(read.GetFile(0)->IsCompressed());
  EXPECT_EQ(kStatement, read.GetFile(0)->Content());
  EXPECT_EQ(kPayment, read.GetFile(1)->Content());
}

// A content file's name is written into the description and names the
// archive's entry: a name that opening would refuse, or read as another,
// is refused as it is set, and a name the save makes is checked as it is
// made, so that no save succeeds whose package does not open again.
TEST_F(TarvexDocTest, ContentNamesThatWouldNotOpenAgainAreRefusedWhenSetAndSaved) {
  CTarvexDoc package;
  Fill(package);
  CTarvexDocument* payment = package.GetFile(1);
  const struct {
    std::string name, shown, holding;
  } cases[] = {
      {"a:b.pdf", "a:b.pdf", "символ [:]"},
      {"a\\b.pdf", "a\\b.pdf", "символ [\\]"},
      {"a\tb.pdf", "a\\x09b.pdf", "символ [\\x09]"},
      {"a\r\nb.pdf", "a\\x0D\\x0Ab.pdf", "символ [\\x0D]"},
      {"a\x7F.pdf", "a\\x7F.pdf", "символ [\\x7F]"},
      {"a\x98.pdf", "a\\x98.pdf", "символ [\\x98]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NameRefusal(c.shown, c.holding),
              ErrorOf([&] { package.SetDocumentFilename(payment, c.name); }));
    EXPECT_EQ("", payment->Node()->FileName());
  }
  EXPECT_EQ("Недопустимое имя файла [..]: имя обозначает папку",
            ErrorOf([&] { package.SetDocumentFilename(payment, ".."); }));

  // A description made elsewhere may carry a code that no file name holds.
  const std::string code = std::string(31, 'a') + ":";
  payment->Node()->SetDocumentCode(code);
  const std::string target = Out("package.zip");
  WriteBytes(target, "old");
  EXPECT_EQ(NameRefusal("GosPoshlina_" + code + ".pdf", "символ [:]"),
            ErrorOf([&] { package.SaveAs(target); }));
  EXPECT_EQ("old", ReadBytes(target));
}

// The package refuses control bytes, a tab and a line break among them, and
// 0x98, which the description's writer refuses, in names and values alike:
// such a value is refused as it is set, naming the character, and the value
// it would replace stays. Runs of blanks, and blanks at either end, read
// back as they were set.
TEST_F(TarvexDocTest, ValuesThePackageRefusesAreRefusedWhenSet) {
  CTarvexDoc package;
  Fill(package);
  CTarvexDocument* payment = package.GetFile(1);
  const struct {
    std::function<void()> set;
    std::string refusal;
  } cases[] = {
      {[&] { payment->SetOriginalFilename("Устав\r\nООО.pdf"); },
       NameRefusal("Устав\\x0D\\x0AООО.pdf", "символ [\\x0D]")},
      {[&] { payment->SetOriginalFilename("Устав\tООО.pdf"); },
       NameRefusal("Устав\\x09ООО.pdf", "символ [\\x09]")},
      {[&] { payment->SetOriginalFilename("Устав\x98.pdf"); },
       NameRefusal("Устав\\x98.pdf", "символ [\\x98]")},
      {[&] { payment->SetContentType("pdf\n"); },
       ValueRefusal("ContentType", "pdf\\x0A", "символ [\\x0A]")},
      {[&] { package.SetSenderIdentifier("77\t01"); },
       ValueRefusal("SubjectIdentifier", "77\\x0901", "символ [\\x09]")},
      {[&] { package.SetDocumentCode(payment, std::string(31, 'a') + "/"); },
       ValueRefusal("DocumentCode", std::string(31, 'a') + "/", "символ [/]")},
  };
  for (const auto& c : cases) EXPECT_EQ(c.refusal, ErrorOf(c.set));
  EXPECT_EQ("платёж.pdf", payment->GetOriginalFilename());
  EXPECT_EQ("pdf", payment->GetContentType());
  EXPECT_EQ("7701", package.GetSenderIdentifier());
  EXPECT_EQ("0046", package.GetReceiverIdentifier());

  const std::string original = " \"Устав\"  ООО & <сыновья>.pdf";
  payment->SetOriginalFilename(original);
  payment->SetContentType(" application/pdf ");
  package.SetSenderIdentifier("ООО \"Ромашка\" & <1>");
  package.SetReceiverIdentifier("00  46");
  ASSERT_NO_THROW(package.SetDocumentFilename(payment, "Устав  ООО.pdf"));
  ASSERT_TRUE(package.SaveAs(Out("package.zip")));
  CTarvexDoc read;
  ASSERT_TRUE(read.Open(Out("package.zip")));
  EXPECT_EQ(original, read.GetFile(1)->GetOriginalFilename());
  EXPECT_EQ(" application/pdf ", read.GetFile(1)->GetContentType());
  EXPECT_EQ("ООО \"Ромашка\" & <1>", read.GetSenderIdentifier());
  EXPECT_EQ("00  46", read.GetReceiverIdentifier());
  EXPECT_EQ("Устав  ООО.pdf", read.GetFile(1)->GetFilename());
}

// A file the description names with 0x98, which the writer refuses, could
// never be saved again: opening refuses it, naming the file, whether the
// archive stores its entry in code page 1251 or flagged as UTF-8. An entry
// that no document or signature names is never written again, and opens
// as before.
TEST_F(TarvexDocTest, FileNamesNoSaveCouldWriteAgainAreRefusedOnOpening) {
  CTarvexDoc good;
  Fill(good);
  good.GetFile(1)->SetFilename("платёж.pdf");
  auto signer = KeyOf("signer");
  ASSERT_TRUE(good.SignFile("заявление.xml", signer.get()));
  ASSERT_TRUE(good.SaveAs(Out("good.zip")));
  const std::string signature = good.GetFileSignature(0, 0)->GetFileName();
  const std::string good_code = good.GetFile(1)->GetDocumentCode();
  ASSERT_TRUE(good.Close());
  const std::vector<ZipEntry> entries = COsAbbreviaTool::ReadArchive(Out("good.zip"));
  // The package with its file `from` named `to`, in the description and in
  // the archive, beside an entry nothing names.
  const auto renamed = [&](const std::string& from, const std::string& to, bool utf8) {
    std::vector<std::pair<std::string, std::string>> made;
    for (const ZipEntry& entry : entries) {
      std::string bytes = entry.bytes;
      if (entry.name == CTarvexDoc::kDescriptionFile) {
        const std::string attribute = "имяФайла=\"";
        const size_t at = bytes.find(attribute + from + "\"");
        EXPECT_NE(std::string::npos, at) << from;
        bytes.replace(at + attribute.size(), from.size(), to);
      }
      const std::string& name = entry.name == from ? to : entry.name;
      made.push_back({utf8 ? AnsiToUtf8(name) : name, bytes});
    }
    const std::string unnamed = "прочее\x98  .txt";
    made.push_back({utf8 ? AnsiToUtf8(unnamed) : unnamed, "прочее"});
    const std::string archive = Out(utf8 ? "utf8.zip" : "cp1251.zip");
    MakeZip(archive, made, utf8 ? "make-utf8" : "make");
    return archive;
  };
  const struct {
    std::string from, to, shown;
    bool utf8;
  } cases[] = {
      {"платёж.pdf", "платёж\x98.pdf", "платёж\\x98.pdf", false},
      {"платёж.pdf", "платёж\x98.pdf", "платёж\\x98.pdf", true},
      {signature, "подпись\x98.p7s", "подпись\\x98.p7s", false},
  };
  for (const auto& c : cases) {
    CTarvexDoc package;
    EXPECT_EQ(NameRefusal(c.shown, "символ [\\x98]"),
              ErrorOf([&] { package.Open(renamed(c.from, c.to, c.utf8)); }))
        << c.utf8;
    EXPECT_FALSE(package.IsOpened());
    EXPECT_TRUE(WorkFolders().empty());
  }
  // Nor does a document open whose content file, not named, the save would
  // name after a code that no file name holds.
  const std::string code = good_code.substr(0, 31) + ":";
  Rewrite(Out("good.zip"), Out("unnamed.zip"), "<содержимое имяФайла=\"платёж.pdf\"/>", "");
  Rewrite(Out("unnamed.zip"), Out("coded.zip"), good_code, code);
  CTarvexDoc coded;
  EXPECT_EQ(NameRefusal("GosPoshlina_" + code + ".pdf", "символ [:]"),
            ErrorOf([&] { coded.Open(Out("coded.zip")); }));

  for (const bool utf8 : {false, true}) {
    CTarvexDoc package;
    ASSERT_TRUE(package.Open(renamed("платёж.pdf", "платёж.pdf", utf8))) << utf8;
    EXPECT_EQ(kPayment, package.GetFile(1)->Content());
    ASSERT_TRUE(package.SaveAs(Out("again.zip")));
  }
}

}  // namespace
