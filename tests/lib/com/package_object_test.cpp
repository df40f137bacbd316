// The package object and the file and signature views it hands out,
// driven as the editor drives them; saved packages are checked with
// Python's zipfile, ElementTree and openssl cms.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/escaped_text.h"
#include "tests/lib/com/com_objects_fixture.h"
#include "tests/lib/package/large_package.h"
#include "tests/lib/package/text_refusals.h"
#include "tests/support/bounded_child.h"

namespace {

namespace fs = std::filesystem;

// The statement's content holds an embedded zero byte and the bytes 0x98 and 0xFF. A round trip of
// it shows that content travels as raw bytes, not as a zero-terminated or re-encoded string.
constexpr char kStatementBytes[] = "<Заявление>\0\x98\xFF</Заявление>";
// The length is given explicitly. sizeof counts the array's own trailing terminator, so
// subtracting one drops only that terminator and keeps the embedded zero and every byte after it.
// A constructor taking just a const char* would stop at the first zero.
const std::string kStatement(kStatementBytes, sizeof kStatementBytes - 1);
// This is the fee document's content. It has no embedded zero and is used wherever a second,
// different document is needed.
const std::string kPayment = "%PDF-1.4 платёж";

// The fixture adds package-level helpers to the COM object fixture. The tests below create
// packages, check error info and run the external checker through these helpers.
class PackageObjectTest : public ComObjectsTest {
 protected:
  // An open legal-entity registration with its parties.
  ComRef<ITarvex> NewRegistration() {
    // Every call here uses EXPECT rather than ASSERT because gtest's ASSERT macros return void and
    // cannot be used in a function that returns a value. A failed step is still reported, but the
    // package comes back anyway.
    ComRef<ITarvex> tarvex = NewTarvex();
    VARIANT_BOOL done = VARIANT_FALSE;
    EXPECT_EQ(S_OK, tarvex->New(TRANSACTION_TYPE_UL_REG_UL, &done));
    EXPECT_EQ(VARIANT_TRUE, done);
    // The applicant "7701" and the authority "0046" are the sender and receiver that later tests
    // read back and use as the "before" value when a put is refused.
    EXPECT_EQ(S_OK, tarvex->put_SenderType(SIGN_ROLE_TYPE_APPLICANT));
    EXPECT_EQ(S_OK, tarvex->put_SenderIdentifier(Bstr("7701")));
    EXPECT_EQ(S_OK, tarvex->put_ReceiverType(SIGN_ROLE_TYPE_ZUK));
    EXPECT_EQ(S_OK, tarvex->put_ReceiverIdentifier(Bstr("0046")));
    return tarvex;
  }

  // Adds a document through the package and holds the view it returns. If AddFile fails, the out
  // pointer stays null and a null ComRef is returned. The content type passed is always "xml",
  // whatever the name's extension.
  static ComRef<ITarvexFile> Add(ITarvex* tarvex, const std::string& code, const std::string& name,
                                 const std::string& content) {
    ITarvexFile* file = nullptr;
    // The first argument is the same placeholder text in every call. Other tests pass an empty
    // Bstr() there and get the same behaviour.
    EXPECT_EQ(S_OK, tarvex->AddFile(Bstr("не используется"), Bstr(code), Bstr("xml"), Bstr(name),
                                    Bstr(content), &file));
    return ComRef<ITarvexFile>(file);
  }

  // The failed call's HRESULT and its error info as the package reports it.
  static std::string Failure(HRESULT result) {
    // The error info is taken before the checks, so each failure consumes its own record. A later
    // TakeError then cannot see a stale description from this call.
    const ErrorSeen error = TakeError();
    EXPECT_EQ(E_UNEXPECTED, result);
    // Errors raised by the package object carry ITarvex's IID and the "QimTarvexLib.Tarvex"
    // source. Errors from file views carry ITarvexFile's IID and an empty source, so this helper
    // fits package calls only.
    EXPECT_EQ(ITarvex::kIid, error.guid);
    EXPECT_EQ("QimTarvexLib.Tarvex", error.source);
    return error.description;
  }

  // The BSTR is taken by reference for a reason. In Text(x->get_Y(&text), text) the call runs
  // before the body, and the body reads the value that call wrote. A by-value parameter could
  // capture the old value, because argument evaluation order is unspecified.
  static std::string Text(HRESULT result, BSTR& value) {
    EXPECT_EQ(S_OK, result);
    return Taken(value);
  }

  std::string CheckPackage(const std::string& package) const {
    // The "peer" folder is emptied and recreated on each call, so files unpacked by an earlier
    // check cannot be mistaken for this package's files.
    const std::string folder = File("peer");
    fs::remove_all(folder);
    fs::create_directory(folder);
    // The script gets the package, the folder to unpack into and the trust chain. Tests search its
    // output for "<name> false" entries. The encryption test also takes the first space-separated
    // token as the content file's name.
    const CommandResult result =
        RunCommand("python3 '" TARVEX_SOURCE_DIR "/tests/lib/package/check_package.py' " +
                   Quoted(package) + " " + Quoted(folder) + " " + Quoted(File("chain.pem")));
    // A nonzero exit status fails the test and shows the script's whole output.
    EXPECT_EQ(0, result.status) << result.output;
    return result.output;
  }
};

// New both opens the package and sets its transaction type, which reads back unchanged.
TEST_F(PackageObjectTest, NewSetsTheTransactionAndAnUnknownOneFailsAfterOpening) {
  const ComRef<ITarvex> tarvex = NewTarvex();
  VARIANT_BOOL result = VARIANT_FALSE;
  ASSERT_EQ(S_OK, tarvex->New(TRANSACTION_TYPE_IP_REG_IP, &result));
  EXPECT_EQ(VARIANT_TRUE, result);
  TRANSACTION_TYPES type = TRANSACTION_TYPE_UNKNOWN;
  ASSERT_EQ(S_OK, tarvex->get_DocTransactType(&type));
  EXPECT_EQ(TRANSACTION_TYPE_IP_REG_IP, type);

  // A second New with an unknown type fails, but the package opened by the first New stays open.
  EXPECT_EQ("Неизвестный тип транзакции: [0]",
            Failure(tarvex->New(TRANSACTION_TYPE_UNKNOWN, &result)));
  ASSERT_EQ(S_OK, tarvex->IsOpened(&result));
  EXPECT_EQ(VARIANT_TRUE, result);
  // Outside 1-10 is 0 as well.
  EXPECT_EQ("Неизвестный тип транзакции: [0]",
            Failure(tarvex->put_DocTransactType(static_cast<TRANSACTION_TYPES>(11))));
  // A valid put after two refusals succeeds and reads back, so the failed calls left the package
  // usable.
  EXPECT_EQ(S_OK, tarvex->put_DocTransactType(TRANSACTION_TYPE_UL_INFO));
  ASSERT_EQ(S_OK, tarvex->get_DocTransactType(&type));
  EXPECT_EQ(TRANSACTION_TYPE_UL_INFO, type);
}

// Each call on a package that was never opened fails with the same message and error info, except
// where noted below.
TEST_F(PackageObjectTest, AClosedPackageFailsWithItsMessageAndLeavesOutParametersNull) {
  const ComRef<ITarvex> tarvex = NewTarvex();
  VARIANT_BOOL result = VARIANT_TRUE;
  ASSERT_EQ(S_OK, tarvex->IsOpened(&result));
  EXPECT_EQ(VARIANT_FALSE, result);

  // The out pointer is preset to a non-null sentinel, so the check below proves the failing call
  // wrote null and did not just leave the pointer untouched.
  ITarvexFile* file = reinterpret_cast<ITarvexFile*>(1);
  EXPECT_EQ("Документ не открыт", Failure(tarvex->GetFile(0, &file)));
  EXPECT_EQ(nullptr, file);
  file = reinterpret_cast<ITarvexFile*>(1);
  EXPECT_EQ("Документ не открыт", Failure(tarvex->AddFile(Bstr(), Bstr("01"), Bstr("xml"),
                                                          Bstr("a.xml"), Bstr("a"), &file)));
  EXPECT_EQ(nullptr, file);
  BSTR text = reinterpret_cast<BSTR>(1);
  EXPECT_EQ("Документ не открыт", Failure(tarvex->get_SenderIdentifier(&text)));
  EXPECT_EQ(nullptr, text);
  int32_t count = 0;
  EXPECT_EQ("Документ не открыт", Failure(tarvex->GetFileCount(&count)));
  EXPECT_EQ("Документ не открыт", Failure(tarvex->get_IsEncrypted(&result)));
  // Opening a missing file fails with the full path in the message instead of the not-open
  // message.
  const std::string absent = out_.File("нет.zip");
  EXPECT_EQ("Файл с пакетом [" + absent + "] не существует!",
            Failure(tarvex->Open(Bstr(absent), &result)));
  // A null out pointer gives E_POINTER even on a closed package, so the pointer is checked before
  // the open state.
  EXPECT_EQ(E_POINTER, tarvex->GetFileCount(nullptr));

  // The storage flag needs no open package and never fails.
  EXPECT_EQ(S_OK, tarvex->put_FlagUsageUserStorage(1));
  ASSERT_EQ(S_OK, tarvex->get_FlagUsageUserStorage(&result));
  EXPECT_EQ(VARIANT_TRUE, result);
  // Any nonzero value reads back as VARIANT_TRUE and zero as VARIANT_FALSE.
  EXPECT_EQ(S_OK, tarvex->put_FlagUsageUserStorage(0));
  ASSERT_EQ(S_OK, tarvex->get_FlagUsageUserStorage(&result));
  EXPECT_EQ(VARIANT_FALSE, result);
}

// Registration opens the package unencrypted and with no documents.
TEST_F(PackageObjectTest, AnEmptyPackageHasNoFilesToGive) {
  const ComRef<ITarvex> tarvex = NewRegistration();
  VARIANT_BOOL encrypted = VARIANT_TRUE;
  ASSERT_EQ(S_OK, tarvex->get_IsEncrypted(&encrypted));
  EXPECT_EQ(VARIANT_FALSE, encrypted);
  ITarvexFile* file = nullptr;
  // The valid index range runs from 0 to the count minus one. With a count of 0 the upper bound is
  // -1, so index 0 falls outside it, and the message shows both bounds.
  EXPECT_EQ(
      "FileIndex: ошибка задания диапазона - минимальное значение (0) больше "
      "максимального(-1)",
      Failure(tarvex->GetFile(0, &file)));
  EXPECT_EQ(nullptr, file);
}

TEST_F(PackageObjectTest, SubjectTypesCrossAsTheTypeLibraryNumbersThem) {
  const ComRef<ITarvex> tarvex = NewRegistration();
  SIGN_ROLE_TYPES type = SIGN_ROLE_TYPE_UNKNOWN;
  ASSERT_EQ(S_OK, tarvex->get_SenderType(&type));
  EXPECT_EQ(SIGN_ROLE_TYPE_APPLICANT, type);
  ASSERT_EQ(S_OK, tarvex->get_ReceiverType(&type));
  EXPECT_EQ(SIGN_ROLE_TYPE_ZUK, type);
  // The refusal names the rejected value. The getter below shows that the applicant type set
  // earlier was kept.
  EXPECT_EQ("Неизвестный тип субъекта: [10]",
            Failure(tarvex->put_SenderType(static_cast<SIGN_ROLE_TYPES>(10))));
  ASSERT_EQ(S_OK, tarvex->get_SenderType(&type));
  EXPECT_EQ(SIGN_ROLE_TYPE_APPLICANT, type);
  BSTR text = nullptr;
  EXPECT_EQ("7701", Text(tarvex->get_SenderIdentifier(&text), text));
  EXPECT_EQ("0046", Text(tarvex->get_ReceiverIdentifier(&text), text));
}

TEST_F(PackageObjectTest, AddedFilesShowTheirDocumentsThroughNewViews) {
  const ComRef<ITarvex> tarvex = NewRegistration();
  // The original filename keeps only the part after the last backslash: "C:\\Мои\\заявление.xml"
  // becomes "заявление.xml".
  const ComRef<ITarvexFile> added = Add(tarvex.get(), "01", "C:\\Мои\\заявление.xml", kStatement);
  BSTR text = nullptr;
  // Every byte of the content, the zero and 0x98 included.
  EXPECT_EQ(kStatement, Text(added->get_RawContent(&text), text));
  EXPECT_EQ("заявление.xml", Text(added->get_OriginalFilename(&text), text));
  // The document type is derived from its code for this flow: "01" gives "ЗаявлениеЮЛ", and after
  // the change below "04" gives "ПДГоспошлина".
  EXPECT_EQ("ЗаявлениеЮЛ", Text(added->get_DocType(&text), text));
  EXPECT_EQ("01", Text(added->get_DocTypeCode(&text), text));
  EXPECT_EQ("xml", Text(added->get_ContentType(&text), text));
  VARIANT_BOOL flag = VARIANT_TRUE;
  ASSERT_EQ(S_OK, added->get_IsCompressed(&flag));
  EXPECT_EQ(VARIANT_FALSE, flag);
  ASSERT_EQ(S_OK, added->get_IsEncrypted(&flag));
  EXPECT_EQ(VARIANT_FALSE, flag);

  ASSERT_EQ(S_OK, added->put_DocTypeCode(Bstr("04")));
  EXPECT_EQ("ПДГоспошлина", Text(added->get_DocType(&text), text));
  EXPECT_EQ(S_OK, added->put_DocumentCode(Bstr("0123456789abcdef0123456789abcdef")));
  EXPECT_EQ("0123456789abcdef0123456789abcdef", Text(added->get_DocumentCode(&text), text));
  // The archive name is a prefix for the type, an underscore, the document code and the original
  // name's extension. With code "04", code 0123…cdef and "заявление.xml", it becomes
  // "GosPoshlina_0123456789abcdef0123456789abcdef.xml".
  const std::string filename = Text(added->get_Filename(&text), text);
  EXPECT_EQ("GosPoshlina_0123456789abcdef0123456789abcdef.xml", filename);
  // A code of the other flow kind is unknown here; the type stays.
  EXPECT_EQ(E_UNEXPECTED, added->put_DocTypeCode(Bstr("36")));
  // Errors from a file view carry ITarvexFile's IID and an empty source, unlike the package's
  // errors.
  const ErrorSeen error = TakeError();
  EXPECT_EQ("Неизвестный тип документа: [36]", error.description);
  EXPECT_EQ(ITarvexFile::kIid, error.guid);
  EXPECT_EQ("", error.source);

  // Two calls, two views of one document.
  ITarvexFile* first = nullptr;
  ITarvexFile* second = nullptr;
  // Each GetFile makes a new view object. The two pointers differ from each other and from the
  // view AddFile returned, yet both read the same document.
  ASSERT_EQ(S_OK, tarvex->GetFile(0, &first));
  ASSERT_EQ(S_OK, tarvex->GetFile(0, &second));
  const ComRef<ITarvexFile> held_first(first);
  const ComRef<ITarvexFile> held_second(second);
  EXPECT_NE(first, second);
  EXPECT_NE(first, added.get());
  EXPECT_EQ(filename, Text(first->get_Filename(&text), text));
  EXPECT_EQ(filename, Text(second->get_Filename(&text), text));
}

// Documents are numbered #0 and #1 in the order they were added, and clash messages use that
// numbering.
TEST_F(PackageObjectTest, ViewsRefuseNamesAndCodesThatClashWithAnotherDocument) {
  const ComRef<ITarvex> tarvex = NewRegistration();
  const ComRef<ITarvexFile> first = Add(tarvex.get(), "01", "заявление.xml", kStatement);
  const ComRef<ITarvexFile> second = Add(tarvex.get(), "04", "платёж.pdf", "pdf");
  BSTR text = nullptr;
  const std::string name = Text(first->get_Filename(&text), text);
  const std::string code = Text(first->get_DocumentCode(&text), text);
  const std::string own_code = Text(second->get_DocumentCode(&text), text);
  const auto refused = [&](HRESULT result) {
    EXPECT_EQ(E_UNEXPECTED, result);
    return TakeError().description;
  };
  // Giving the second document the first one's archive name is refused, and the message names both
  // documents.
  EXPECT_EQ(
      "Файл [" + name + "] назван дважды: содержимое документа [#0] и содержимое документа [#1]",
      refused(second->put_Filename(Bstr(name))));
  // A duplicate document code is refused the same way. The second document then still has its own
  // code and a name different from the first's.
  EXPECT_EQ("Документы [#0] и [#1] имеют один идентификатор документа [" + code + "]",
            refused(second->put_DocumentCode(Bstr(code))));
  EXPECT_EQ(own_code, Text(second->get_DocumentCode(&text), text));
  EXPECT_NE(name, Text(second->get_Filename(&text), text));
}

// The first document makes the count 1 before the failing call.
TEST_F(PackageObjectTest, AFailedAddFileLeavesNoDocumentBehind) {
  const ComRef<ITarvex> tarvex = NewRegistration();
  Add(tarvex.get(), "01", "заявление.xml", kStatement);
  ITarvexFile* file = reinterpret_cast<ITarvexFile*>(1);
  // "36" is a document type of the entrepreneur's flow only.
  EXPECT_EQ(
      "Неизвестный тип документа: [36]",
      Failure(tarvex->AddFile(Bstr(), Bstr("36"), Bstr("xml"), Bstr("b.xml"), Bstr("b"), &file)));
  EXPECT_EQ(nullptr, file);
  int32_t count = 0;
  ASSERT_EQ(S_OK, tarvex->GetFileCount(&count));
  EXPECT_EQ(1, count);
}

TEST_F(PackageObjectTest, AFilePastWhatASavedArchiveHoldsIsRefusedBeforeAnythingChanges) {
  // The description, 65,533 documents and a signature: as many files as
  // an archive may hold.
  const int most = static_cast<int>(ZipLimits().entries) - 2;
  const std::string package = File("at-limit.zip");
  // WriteLargePackage writes the archive directly, so the limit is reached without adding that
  // many documents through the object.
  WriteLargePackage(package, most);
  const ComRef<ITarvex> tarvex = NewTarvex();
  VARIANT_BOOL result = VARIANT_FALSE;
  ASSERT_EQ(S_OK, tarvex->Open(Bstr(package), &result));
  ITarvexFile* file = reinterpret_cast<ITarvexFile*>(1);
  // One more document would make 65534 documents plus the description and one signature, 65536
  // entries in all, which is over 65535. The count below stays at its earlier value, so the check
  // runs before the document is added.
  EXPECT_EQ(
      "Число файлов пакета [65536] превышает предел [65535]: описание, документов [65534], "
      "подписей [1]",
      Failure(tarvex->AddFile(Bstr(), Bstr("01"), Bstr("xml"), Bstr("b.xml"), Bstr("b"), &file)));
  EXPECT_EQ(nullptr, file);
  int32_t count = 0;
  ASSERT_EQ(S_OK, tarvex->GetFileCount(&count));
  EXPECT_EQ(most, count);
}

// One small document is added first, so the count reported after the refusal shows that nothing
// was added.
TEST_F(PackageObjectTest, AContentAboveTheEntryBoundIsRefusedAtOnceInLittleMemory) {
  const ComRef<ITarvex> tarvex = NewRegistration();
  Add(tarvex.get(), "01", "заявление.xml", kStatement);
  // Never written, so that its pages take no memory.
  const uint32_t size = static_cast<uint32_t>(ZipLimits().entry_size) + 1;
  // With a null source, SysAllocStringLen leaves the string's characters uninitialized. Because
  // nothing writes them, the large buffer costs little real memory.
  BSTR content = SysAllocStringLen(nullptr, size);
  ASSERT_NE(nullptr, content);
  // The call runs in a child process under a 64 << 20 bound, far below the 268435456 limit named
  // in the refusal. The child answers in one string: HRESULT, description, document count, and
  // whether the out pointer was nulled.
  const TimedAnswer refusal = InBoundedChildTimed(
      64 << 20, 10,
      [&] {
        ITarvexFile* file = reinterpret_cast<ITarvexFile*>(1);
        const HRESULT result =
            tarvex->AddFile(Bstr(), Bstr("03"), Bstr("tif"), Bstr("скан.tif"), content, &file);
        int32_t count = 0;
        tarvex->GetFileCount(&count);
        return std::to_string(result) + " " + TakeError().description + " " +
               std::to_string(count) + (file == nullptr ? " null" : " set");
      },
      File("answer"));
  // The buffer is freed in the parent after the child has answered.
  SysFreeString(content);
  // The expected answer, "1 null", means the count stayed at the one earlier document and the out
  // pointer was nulled.
  EXPECT_EQ(std::to_string(E_UNEXPECTED) +
                " Размер файла [скан.tif] превышает предел [268435456] байт 1 null",
            refusal.answer);
#ifndef __SANITIZE_ADDRESS__
  // The time bound is skipped under AddressSanitizer, whose instrumentation slows the call.
  EXPECT_LT(refusal.took, std::chrono::seconds(5));
#endif
}

TEST_F(PackageObjectTest, ASignedPackageSavesReopensAndChecksWithPeers) {
  // The trust chain is installed before any signing, so the check with revocation below can
  // succeed.
  TrustChain(kUser);
  const ComRef<ITarvexKey> signer = KeyOf("signer");
  const ComRef<ITarvexKey> signer2 = KeyOf("signer2");
  const std::string package = out_.File("пакет.zip");
  {
    const ComRef<ITarvex> tarvex = NewRegistration();
    const ComRef<ITarvexFile> statement = Add(tarvex.get(), "01", "заявление.xml", kStatement);
    Add(tarvex.get(), "04", "платёж.pdf", kPayment);
    VARIANT_BOOL result = VARIANT_FALSE;
    // The statement is signed through its view and the fee document through SignFile by original
    // name. ReSignFile then adds a second signer's resignature under the statement's signature.
    ASSERT_EQ(S_OK, statement->Sign(signer.get(), &result));
    EXPECT_EQ(VARIANT_TRUE, result);
    ASSERT_EQ(S_OK, tarvex->SignFile(Bstr("платёж.pdf"), signer.get(), &result));
    ASSERT_EQ(S_OK, tarvex->ReSignFile(Bstr("заявление.xml"), signer2.get(), &result));
    // A name that matches no document is refused and named in the message.
    EXPECT_EQ("Документ с именем [нет.xml] не найден",
              Failure(tarvex->SignFile(Bstr("нет.xml"), signer.get(), &result)));
    // A null key is refused by argument name before any document is touched.
    EXPECT_EQ("Передан пустой аргумент: pKey",
              Failure(tarvex->SignFile(Bstr("платёж.pdf"), nullptr, &result)));
    ASSERT_EQ(S_OK, tarvex->Save(Bstr(package), &result));
    EXPECT_EQ(VARIANT_TRUE, result);
  }
  // The package path is converted with AnsiToUtf8 before the Python checker gets it.
  const std::string lines = CheckPackage(AnsiToUtf8(package));
  // The statement's archive name starts with "ZayavUL_", the prefix for code 01.
  EXPECT_NE(std::string::npos, lines.find(AnsiToUtf8("false [('ZayavUL_"))) << lines;

  const ComRef<ITarvex> tarvex = NewTarvex();
  VARIANT_BOOL result = VARIANT_FALSE;
  ASSERT_EQ(S_OK, tarvex->Open(Bstr(package), &result));
  int32_t count = 0;
  ASSERT_EQ(S_OK, tarvex->GetFileCount(&count));
  ASSERT_EQ(2, count);
  // After reopening, the statement (index 0) has one signature, and that signature (index 0) has
  // one resignature.
  ASSERT_EQ(S_OK, tarvex->GetFileSignatureCount(0, &count));
  EXPECT_EQ(1, count);
  ASSERT_EQ(S_OK, tarvex->GetFileResignCount(0, 0, &count));
  EXPECT_EQ(1, count);
  ITarvexFile* file = nullptr;
  ASSERT_EQ(S_OK, tarvex->GetFile(0, &file));
  const ComRef<ITarvexFile> statement(file);
  BSTR text = nullptr;
  EXPECT_EQ(kStatement, Text(statement->get_RawContent(&text), text));
  // Without the revocation check, the reopened signature verifies.
  ASSERT_EQ(S_OK, statement->CheckSignEx(VARIANT_FALSE, VARIANT_FALSE, &result));
  EXPECT_EQ(VARIANT_TRUE, result);
  // With the revocation check: the CRLs are in the stores already.
  result = VARIANT_FALSE;
  // This check includes revocation and passes only because the stores already hold the CRLs.
  ASSERT_EQ(S_OK, statement->CheckSign(&result)) << TakeError().description;
  EXPECT_EQ(VARIANT_TRUE, result);

  ITarvexSignature* signature = nullptr;
  ASSERT_EQ(S_OK, tarvex->GetFileSignature(0, 0, &signature));
  const ComRef<ITarvexSignature> held(signature);
  const std::string name = Text(signature->get_Filename(&text), text);
  const std::string bytes = Text(signature->get_SignatureContent(&text), text);
  // The signature view's bytes equal the file the peer unpacked under the same name. openssl then
  // verifies them against the statement's bytes, returning exit status 0.
  EXPECT_TRUE(ReadBytes(File("peer/" + name)) == bytes) << name;
  EXPECT_EQ(0, OpensslVerify(bytes, kStatement));
  // An empty signature name is refused with ITarvexSignature's IID on the error.
  EXPECT_EQ(E_UNEXPECTED, signature->put_Filename(Bstr("")));
  const ErrorSeen error = TakeError();
  EXPECT_EQ("Передан пустой аргумент: signFilename", error.description);
  EXPECT_EQ(ITarvexSignature::kIid, error.guid);

  // Each read of the signer's key is a copy of its own.
  ITarvexKey* first = nullptr;
  ITarvexKey* second = nullptr;
  ASSERT_EQ(S_OK, signature->get_SignKey(&first));
  ASSERT_EQ(S_OK, signature->get_SignKey(&second));
  const ComRef<ITarvexKey> held_first(first);
  const ComRef<ITarvexKey> held_second(second);
  EXPECT_NE(first, second);
  EXPECT_EQ("Иванов Иван Иванович", Text(first->get_SubjectCN(&text), text));
  SIGN_ROLE_TYPES role = SIGN_ROLE_TYPE_UNKNOWN;
  ASSERT_EQ(S_OK, first->get_SignRole(&role));
  EXPECT_EQ(SIGN_ROLE_TYPE_APPLICANT, role);
  // Renaming the first copy's subject leaves the second copy unchanged, so each get_SignKey
  // returned its own object.
  ASSERT_EQ(S_OK, first->put_SubjectCN(Bstr("другой")));
  EXPECT_EQ("Иванов Иван Иванович", Text(second->get_SubjectCN(&text), text));

  ITarvexSignature* resign = nullptr;
  ASSERT_EQ(S_OK, tarvex->GetFileResign(0, 0, 0, &resign));
  const ComRef<ITarvexSignature> held_resign(resign);
  ITarvexKey* resigner = nullptr;
  // The resignature's key is the second signer's, not the first.
  ASSERT_EQ(S_OK, resign->get_SignKey(&resigner));
  const ComRef<ITarvexKey> held_resigner(resigner);
  EXPECT_EQ("Петров Пётр Петрович", Text(resigner->get_SubjectCN(&text), text));

  // Deleting the resignatures leaves the signature. The fee document (index 1) then loses its only
  // signature and is deleted, leaving only the statement.
  ASSERT_EQ(S_OK, tarvex->DeleteFileResignatures(0, 0, &result));
  ASSERT_EQ(S_OK, tarvex->GetFileResignCount(0, 0, &count));
  EXPECT_EQ(0, count);
  ASSERT_EQ(S_OK, tarvex->DeleteFileSignature(1, 0, &result));
  ASSERT_EQ(S_OK, tarvex->GetFileSignatureCount(1, &count));
  EXPECT_EQ(0, count);
  ASSERT_EQ(S_OK, tarvex->DeleteFile(1, &result));
  ASSERT_EQ(S_OK, tarvex->GetFileCount(&count));
  EXPECT_EQ(1, count);
}

TEST_F(PackageObjectTest, EncryptionCoversTheTypesThatAreEncryptedAndSurvivesSaving) {
  // The receiver's key object is used at the end to encrypt through Encrypt instead of by
  // certificate path.
  const ComRef<ITarvexKey> receiver = KeyOf("signer2");
  const std::string package = out_.File("encrypted.zip");
  VARIANT_BOOL result = VARIANT_FALSE;
  {
    const ComRef<ITarvex> tarvex = NewRegistration();
    const ComRef<ITarvexFile> statement = Add(tarvex.get(), "01", "заявление.xml", kStatement);
    const ComRef<ITarvexFile> payment = Add(tarvex.get(), "04", "платёж.pdf", kPayment);
    // Encryption uses the receiver's certificate file. Afterwards the package reports itself
    // encrypted.
    ASSERT_EQ(S_OK, tarvex->EncryptByCertificate(Bstr(Pki("signer2.cer")), &result));
    EXPECT_EQ(VARIANT_TRUE, result);
    ASSERT_EQ(S_OK, tarvex->get_IsEncrypted(&result));
    EXPECT_EQ(VARIANT_TRUE, result);
    // The statement (code 01) is encrypted but the fee document (code 04) is not, so encryption
    // covers only some document types.
    ASSERT_EQ(S_OK, statement->get_IsEncrypted(&result));
    EXPECT_EQ(VARIANT_TRUE, result);
    ASSERT_EQ(S_OK, payment->get_IsEncrypted(&result));
    EXPECT_EQ(VARIANT_FALSE, result);
    // An encrypted document's signature cannot be checked until the package is decrypted.
    EXPECT_EQ(E_UNEXPECTED, statement->CheckSignEx(VARIANT_FALSE, VARIANT_FALSE, &result));
    EXPECT_EQ(
        "Нельзя проверить подпись под зашифрованным документом. Необходимо предварительно "
        "его расшифровать",
        TakeError().description);
    ASSERT_EQ(S_OK, tarvex->Save(Bstr(package), &result));
  }
  const std::string lines = CheckPackage(AnsiToUtf8(package));
  // The checker's first output token is the content file's name in the archive. It must start with
  // "ZayavUL_", meaning the statement's encrypted content comes first.
  const std::string content_file = lines.substr(0, lines.find(' '));
  ASSERT_EQ(0u, content_file.find("ZayavUL_")) << lines;
  // The receiver's openssl reads the content.
  ASSERT_EQ(0, RunCommand("openssl cms -decrypt -engine gost -inform DER -in " +
                          Quoted(File("peer/" + content_file)) + " -recip " +
                          Quoted(Pem("signer2")) + " -inkey " + Quoted(PkiPath("signer2.key")) +
                          " -out " + Quoted(File("decrypted")) + " 2>/dev/null")
                   .status);
  EXPECT_TRUE(kStatement == ReadBytes(File("decrypted")));

  const ComRef<ITarvex> tarvex = NewTarvex();
  ASSERT_EQ(S_OK, tarvex->Open(Bstr(package), &result));
  ASSERT_EQ(S_OK, tarvex->get_IsEncrypted(&result));
  EXPECT_EQ(VARIANT_TRUE, result);
  ITarvexFile* file = nullptr;
  ASSERT_EQ(S_OK, tarvex->GetFile(0, &file));
  const ComRef<ITarvexFile> statement(file);
  BSTR text = nullptr;
  // A reopened encrypted document reads as empty content until Decrypt runs.
  EXPECT_EQ("", Text(statement->get_RawContent(&text), text));
  // Decrypt takes no key argument. After it, the view made before decryption reads the full bytes,
  // and the package reports itself unencrypted.
  ASSERT_EQ(S_OK, tarvex->Decrypt(&result)) << TakeError().description;
  EXPECT_TRUE(kStatement == Text(statement->get_RawContent(&text), text));
  ASSERT_EQ(S_OK, tarvex->get_IsEncrypted(&result));
  EXPECT_EQ(VARIANT_FALSE, result);

  // A key object of the library encrypts as well.
  const ComRef<ITarvex> other = NewRegistration();
  Add(other.get(), "01", "заявление.xml", kStatement);
  // The key object from KeyOf encrypts just as the certificate path did.
  ASSERT_EQ(S_OK, other->Encrypt(receiver.get(), &result)) << TakeError().description;
  ASSERT_EQ(S_OK, other->get_IsEncrypted(&result));
  EXPECT_EQ(VARIANT_TRUE, result);
}

TEST_F(PackageObjectTest, ViewsFailCleanlyOnceThePackageNoLongerHoldsTheirItems) {
  // The statement is signed and then resigned, so one signature view and one resignature view can
  // be taken below.
  const ComRef<ITarvexKey> signer = KeyOf("signer");
  const ComRef<ITarvexKey> signer2 = KeyOf("signer2");
  ComRef<ITarvex> tarvex = NewRegistration();
  const ComRef<ITarvexFile> kept = Add(tarvex.get(), "01", "заявление.xml", kStatement);
  const ComRef<ITarvexFile> deleted = Add(tarvex.get(), "04", "платёж.pdf", kPayment);
  VARIANT_BOOL result = VARIANT_FALSE;
  ASSERT_EQ(S_OK, kept->Sign(signer.get(), &result));
  ASSERT_EQ(S_OK, kept->Resign(signer2.get(), &result));
  ITarvexSignature* signature = nullptr;
  ASSERT_EQ(S_OK, tarvex->GetFileSignature(0, 0, &signature));
  const ComRef<ITarvexSignature> signature_view(signature);
  ASSERT_EQ(S_OK, tarvex->GetFileResign(0, 0, 0, &signature));
  const ComRef<ITarvexSignature> resign_view(signature);

  // A file view's failure carries ITarvexFile's IID. The signature helper checks only the
  // description.
  const auto file_failure = [](HRESULT hr) {
    EXPECT_EQ(E_UNEXPECTED, hr);
    const ErrorSeen error = TakeError();
    EXPECT_EQ(ITarvexFile::kIid, error.guid);
    return error.description;
  };
  const auto signature_failure = [](HRESULT hr) {
    EXPECT_EQ(E_UNEXPECTED, hr);
    return TakeError().description;
  };
  BSTR text = nullptr;
  // Deleting the fee document ends its view: the getter fails and nulls its out string. The
  // statement's view still reads.
  ASSERT_EQ(S_OK, tarvex->DeleteFile(1, &result));
  EXPECT_EQ("Документ больше не входит в пакет", file_failure(deleted->get_Filename(&text)));
  EXPECT_EQ(nullptr, text);
  EXPECT_EQ("заявление.xml", Text(kept->get_OriginalFilename(&text), text));

  // Removing the resignatures ends only the resignature view. The signature view still reads its
  // content.
  ASSERT_EQ(S_OK, tarvex->DeleteFileResignatures(0, 0, &result));
  EXPECT_EQ("Подпись больше не входит в пакет",
            signature_failure(resign_view->get_SignatureContent(&text)));
  EXPECT_EQ(S_OK, signature_view->get_SignatureContent(&text));
  // This content was not read through Text, so its BSTR is freed here.
  SysFreeString(text);
  // Once the signature is deleted, even a call that would change it, AddSign, is refused.
  ASSERT_EQ(S_OK, tarvex->DeleteFileSignature(0, 0, &result));
  EXPECT_EQ("Подпись больше не входит в пакет", signature_failure(signature_view->AddSign(
                                                    Bstr("x"), SIGN_ROLE_TYPE_APPLICANT, &result)));

  // Closing and releasing the package end the views as well.
  ASSERT_EQ(S_OK, tarvex->Close(&result));
  // After Close the kept view fails with the deleted-document message.
  EXPECT_EQ("Документ больше не входит в пакет", file_failure(kept->put_ContentType(Bstr("pdf"))));
  ASSERT_EQ(S_OK, tarvex->New(TRANSACTION_TYPE_UL_REG_UL, &result));
  const ComRef<ITarvexFile> last = Add(tarvex.get(), "01", "a.xml", "a");
  // Dropping the test's only reference to the package ends the view of a document added after New
  // reopened it.
  tarvex.reset();
  EXPECT_EQ("Документ больше не входит в пакет", file_failure(last->get_RawContent(&text)));
}

// A document or signature made after a deleted one may take its memory; a
// view kept of the deleted one must not reach the new one.
TEST_F(PackageObjectTest, AViewKeptAfterDeletionNeverReachesTheItemMadeInItsPlace) {
  const ComRef<ITarvexKey> signer = KeyOf("signer");
  const ComRef<ITarvex> tarvex = NewRegistration();
  VARIANT_BOOL result = VARIANT_FALSE;
  std::vector<ComRef<ITarvexFile>> old_files;
  std::vector<ComRef<ITarvexSignature>> old_signatures;
  ComRef<ITarvexFile> current = Add(tarvex.get(), "01", "0.xml", kStatement);
  // Each of the eight rounds deletes a signature and a document and then makes a new one of each.
  // This gives the allocator eight chances to reuse the freed memory for the new item.
  for (int round = 1; round <= 8; ++round) {
    ASSERT_EQ(S_OK, current->Sign(signer.get(), &result)) << TakeError().description;
    ITarvexSignature* signature = nullptr;
    ASSERT_EQ(S_OK, tarvex->GetFileSignature(0, 0, &signature));
    // The view of the signature is kept past its deletion. The second Sign then creates a new
    // signature where the old one may have been.
    old_signatures.emplace_back(signature);
    ASSERT_EQ(S_OK, tarvex->DeleteFileSignature(0, 0, &result));
    ASSERT_EQ(S_OK, current->Sign(signer.get(), &result)) << TakeError().description;
    // The view is kept, and the signed document is deleted at index 0. A new document then takes
    // index 0 and possibly the same memory.
    old_files.push_back(std::move(current));
    ASSERT_EQ(S_OK, tarvex->DeleteFile(0, &result));
    current = Add(tarvex.get(), "01", std::to_string(round) + ".xml", kStatement);
  }
  BSTR text = nullptr;
  // Every kept view must fail even though index 0 again holds a document and a signature.
  for (const ComRef<ITarvexFile>& file : old_files) {
    EXPECT_EQ(E_UNEXPECTED, file->get_OriginalFilename(&text));
    EXPECT_EQ("Документ больше не входит в пакет", TakeError().description);
  }
  for (const ComRef<ITarvexSignature>& signature : old_signatures) {
    EXPECT_EQ(E_UNEXPECTED, signature->get_SignatureContent(&text));
    EXPECT_EQ("Подпись больше не входит в пакет", TakeError().description);
  }
  // Only the document added in the last round is still reachable through its view.
  EXPECT_EQ("8.xml", Text(current->get_OriginalFilename(&text), text));
}

// Views look for their item first where they found it; once a document
// before theirs goes, that place holds another document or none, and they
// still reach their own.
TEST_F(PackageObjectTest, ViewsKeepTheirItemsWhenADocumentBeforeThemGoes) {
  const ComRef<ITarvexKey> signer = KeyOf("signer");
  const ComRef<ITarvex> tarvex = NewRegistration();
  // Three documents are added. Only the third is signed and resigned, so index 2 holds both
  // signature views' document.
  const ComRef<ITarvexFile> first = Add(tarvex.get(), "01", "заявление.xml", kStatement);
  const ComRef<ITarvexFile> second = Add(tarvex.get(), "03", "устав.xml", "устав");
  const ComRef<ITarvexFile> third = Add(tarvex.get(), "04", "платёж.pdf", kPayment);
  VARIANT_BOOL result = VARIANT_FALSE;
  ASSERT_EQ(S_OK, third->Sign(signer.get(), &result)) << TakeError().description;
  ASSERT_EQ(S_OK, third->Resign(signer.get(), &result)) << TakeError().description;
  ITarvexSignature* raw = nullptr;
  ASSERT_EQ(S_OK, tarvex->GetFileSignature(2, 0, &raw));
  const ComRef<ITarvexSignature> signature(raw);
  ASSERT_EQ(S_OK, tarvex->GetFileResign(2, 0, 0, &raw));
  const ComRef<ITarvexSignature> resign(raw);
  BSTR text = nullptr;
  const std::string signature_name = Text(signature->get_Filename(&text), text);
  const std::string resign_name = Text(resign->get_Filename(&text), text);

  // Removing index 0 shifts the other documents down one place. Each view still reaches its own
  // document, and both signature views still read their own names.
  ASSERT_EQ(S_OK, tarvex->DeleteFile(0, &result));
  EXPECT_EQ("устав.xml", Text(second->get_OriginalFilename(&text), text));
  EXPECT_EQ("платёж.pdf", Text(third->get_OriginalFilename(&text), text));
  EXPECT_EQ(signature_name, Text(signature->get_Filename(&text), text));
  EXPECT_EQ(resign_name, Text(resign->get_Filename(&text), text));
  // The removed document's view fails, as a deleted one does.
  EXPECT_EQ(E_UNEXPECTED, first->get_OriginalFilename(&text));
  EXPECT_EQ("Документ больше не входит в пакет", TakeError().description);
}

TEST_F(PackageObjectTest, ASignatureCheckAnswersTrueOrFails) {
  TrustChain(kUser);
  const ComRef<ITarvex> tarvex = NewRegistration();
  const ComRef<ITarvexFile> statement = Add(tarvex.get(), "01", "заявление.xml", kStatement);
  VARIANT_BOOL result = VARIANT_FALSE;
  // The key's certificate is revoked in the installed chain, and signing with it still succeeds.
  ASSERT_EQ(S_OK, statement->Sign(KeyOf("revoked").get(), &result));
  // Without the revocation check the signature holds; with it, it fails.
  ASSERT_EQ(S_OK, statement->CheckSignEx(VARIANT_FALSE, VARIANT_FALSE, &result));
  EXPECT_EQ(VARIANT_TRUE, result);
  // With the revocation check, the call fails with E_UNEXPECTED instead of answering
  // VARIANT_FALSE.
  EXPECT_EQ(E_UNEXPECTED, statement->CheckSign(&result));
  const ErrorSeen error = TakeError();
  EXPECT_EQ(ITarvexFile::kIid, error.guid);
  // The description begins by naming the signature [#0] and contains the revocation reason.
  EXPECT_EQ(0u, error.description.find("Ошибка при проверке подписи [#0]"));
  EXPECT_NE(std::string::npos, error.description.find("сертификат был отозван"));
}

}  // namespace

// What a client may send that cp1251 cannot hold: each name is refused by
// name before anything is added, renamed or written, never kept as a
// look-alike that another name shares.
TEST_F(PackageObjectTest, NamesWithoutACp1251FormAreRefusedNeverKeptAsLookAlikes) {
  const ComRef<ITarvex> tarvex = NewRegistration();
  // The kept name "Jos?.pdf" is what a lossy cp1251 conversion could turn some of the names below
  // into.
  const ComRef<ITarvexFile> kept = Add(tarvex.get(), "04", "Jos?.pdf", "pdf");
  const TempDir folder;
  // The shown form renders each character cp1251 lacks as <U+hex>, with six digits above U+FFFF.
  // The first such character is named separately.
  const struct {
    std::u16string name;
    std::string shown;
    std::string first;
  } cases[] = {
      {u"Jos\u00E9.pdf", "Jos<U+00E9>.pdf", "U+00E9"},
      {u"Jos\u00E8.pdf", "Jos<U+00E8>.pdf", "U+00E8"},
      {u"\u4E2D\u6587.pdf", "<U+4E2D><U+6587>.pdf", "U+4E2D"},
      {u"\U0001F600.pdf", "<U+01F600>.pdf", "U+01F600"},
      {u"\u0438\u0306.pdf", "и<U+0306>.pdf", "U+0306"},  // "й" decomposed
  };
  for (const auto& c : cases) {
    const std::string refusal =
        "Имя [" + c.shown + "] нельзя сохранить в кодировке Windows-1251: символ [" + c.first + "]";
    ITarvexFile* file = reinterpret_cast<ITarvexFile*>(1);
    // The same refusal comes from AddFile, from renaming the original and archive names, and from
    // saving to such a path.
    EXPECT_EQ(refusal, Failure(tarvex->AddFile(Bstr(), Bstr("04"), Bstr("pdf"), Bstr(c.name),
                                               Bstr("pdf"), &file)));
    EXPECT_EQ(nullptr, file);
    EXPECT_EQ(E_UNEXPECTED, kept->put_OriginalFilename(Bstr(c.name)));
    EXPECT_EQ(refusal, TakeError().description);
    EXPECT_EQ(E_UNEXPECTED, kept->put_Filename(Bstr(c.name)));
    EXPECT_EQ(refusal, TakeError().description);
    // The save path's folder prefix is widened character by character and the name is appended, so
    // only the name holds characters cp1251 lacks.
    const std::string path = folder.Path() + "/";
    VARIANT_BOOL done = VARIANT_FALSE;
    EXPECT_EQ(
        "Имя [" + path + c.shown + "] нельзя сохранить в кодировке Windows-1251: символ [" +
            c.first + "]",
        Failure(tarvex->Save(Bstr(std::u16string(path.begin(), path.end()) + c.name), &done)));
  }
  // After every refusal the package still holds one document named "Jos?.pdf", and the save folder
  // is empty.
  int32_t count = 0;
  ASSERT_EQ(S_OK, tarvex->GetFileCount(&count));
  EXPECT_EQ(1, count);
  BSTR text = nullptr;
  EXPECT_EQ("Jos?.pdf", Text(kept->get_OriginalFilename(&text), text));
  EXPECT_TRUE(fs::is_empty(folder.Path()));
}

// The extension of an original name goes into the content file's name in
// the archive; the rest of the name only into the description.
TEST_F(PackageObjectTest, OriginalNamesWhoseExtensionNoReceiverCouldKeepAreRefused) {
  const ComRef<ITarvex> tarvex = NewRegistration();
  // 251 letters plus ".pdf" make a 255-character name.
  const std::string long_name = std::string(251, 'ж') + ".pdf";
  // Wildcards, a device name, names that differ only in letter case, and the long name are all
  // accepted as original names. These go only into the description, and the archive name ends in
  // "_<code>.pdf".
  for (const std::string& name : {std::string("* ? < > |.pdf"), std::string("CON.pdf"),
                                  std::string("Скан.pdf"), std::string("скан.pdf"), long_name}) {
    const ComRef<ITarvexFile> file = Add(tarvex.get(), "04", name, "pdf");
    BSTR text = nullptr;
    EXPECT_EQ(name, Text(file->get_OriginalFilename(&text), text));
    const std::string code = Text(file->get_DocumentCode(&text), text);
    EXPECT_TRUE(Text(file->get_Filename(&text), text).ends_with("_" + code + ".pdf")) << name;
  }
  // Index 0 is the wildcard name, which the refused renames below must leave unchanged.
  ComRef<ITarvexFile> kept;
  {
    ITarvexFile* raw = nullptr;
    ASSERT_EQ(S_OK, tarvex->GetFile(0, &raw));
    kept = ComRef<ITarvexFile>(raw);
  }
  const struct {
    const char* name;
    const char* what;
    // Control bytes are shown escaped as \xNN in the refusal, so such cases give the name as it
    // appears there.
    const char* shown = nullptr;  // in the refusal, when not the name itself
  } cases[] = {
      {"a.pd?", "расширение содержит символ [?]"},
      {"a.p|f", "расширение содержит символ [|]"},
      {"a.p<f", "расширение содержит символ [<]"},
      {"a.p*f", "расширение содержит символ [*]"},
      {"a.p\"f", "расширение содержит символ [\"]"},
      {"a.p\tf", "расширение содержит символ [\\x09]", "a.p\\x09f"},
      {"a.p\x7F", "расширение содержит символ [\\x7F]", "a.p\\x7F"},
      {"a.pdf ", "расширение оканчивается пробелом или точкой"},
      {"a.pdf.", "расширение оканчивается пробелом или точкой"},
  };
  for (const auto& c : cases) {
    const std::string refusal =
        "Недопустимое имя файла [" + std::string(c.shown ? c.shown : c.name) + "]: " + c.what;
    ITarvexFile* file = reinterpret_cast<ITarvexFile*>(1);
    // Each bad extension is refused both when adding and when renaming the original name.
    EXPECT_EQ(refusal, Failure(tarvex->AddFile(Bstr(), Bstr("04"), Bstr("pdf"), Bstr(c.name),
                                               Bstr("pdf"), &file)));
    EXPECT_EQ(E_UNEXPECTED, kept->put_OriginalFilename(Bstr(c.name)));
    EXPECT_EQ(refusal, TakeError().description);
  }
  int32_t count = 0;
  ASSERT_EQ(S_OK, tarvex->GetFileCount(&count));
  // The five names accepted above are still the only documents.
  EXPECT_EQ(5, count);
  BSTR text = nullptr;
  EXPECT_EQ("* ? < > |.pdf", Text(kept->get_OriginalFilename(&text), text));
}

// A bare name is saved in the current folder, whose own name must then
// come back exactly too.
TEST_F(PackageObjectTest, ABareNameInACurrentFolderWithoutACp1251FormIsRefused) {
  const ComRef<ITarvex> tarvex = NewRegistration();
  Add(tarvex.get(), "04", "a.pdf", "pdf");
  const TempDir root;
  // The first folder's name is the one the refusal reports as Jos<U+00E9>. "Jos?" is the
  // look-alike a lossy conversion could write into.
  fs::create_directory(root.File("Jos\xC3\xA9"));
  fs::create_directory(root.File("Jos?"));
  const fs::path before = fs::current_path();
  // A bare name is saved relative to the current folder, so its full path contains the folder's
  // name.
  fs::current_path(root.File("Jos\xC3\xA9"));
  VARIANT_BOOL done = VARIANT_FALSE;
  const std::string refusal = Failure(tarvex->Save(Bstr("пакет.zip"), &done));
  // The current folder is restored right after the call and before any check, so the rest of the
  // run does not work inside the temporary folder.
  fs::current_path(before);
  EXPECT_EQ("Имя [" + root.Path() +
                "/Jos<U+00E9>] нельзя сохранить в кодировке Windows-1251: символ [U+00E9]",
            refusal);
  // Both folders stay empty: no package was written under the real name or the look-alike.
  EXPECT_TRUE(fs::is_empty(root.File("Jos?")));
  EXPECT_TRUE(fs::is_empty(root.File("Jos\xC3\xA9")));
}

// What a client sets is what the next opening reads: each name and value
// below is either refused as it is set, naming the character, and the value
// before it stays, or it reads back exactly after a save and an open.
TEST_F(PackageObjectTest, HostileNamesAndValuesAreRefusedWhenSetOrReadBackExactly) {
  // Each field is set and read through the package or the document at index 1, as the get and put
  // lambdas choose.
  enum Field { kFilename, kOriginalFilename, kContentType, kSender, kReceiver, kDocumentCode };
  struct Case {
    Field field;
    std::string value;
    std::string refusal;  // empty: read back exactly
  };
  // An empty refusal means the value must be accepted, read back at once, and read back again
  // after a save and a reopen.
  std::vector<Case> cases = {
      // The package refuses control bytes, a tab and a line break among
      // them, and 0x98, which the writer refuses; opening refuses ":".
      {kFilename, "a:b.pdf", NameRefusal("a:b.pdf", "символ [:]")},
      {kFilename, "a\tb.pdf", NameRefusal("a\\x09b.pdf", "символ [\\x09]")},
      {kFilename, "a\r\nb.pdf", NameRefusal("a\\x0D\\x0Ab.pdf", "символ [\\x0D]")},
      {kFilename, "a\x7F.pdf", NameRefusal("a\\x7F.pdf", "символ [\\x7F]")},
      {kFilename, "a\x98.pdf", NameRefusal("a\\x98.pdf", "символ [\\x98]")},
      {kOriginalFilename, "a\tb.pdf", NameRefusal("a\\x09b.pdf", "символ [\\x09]")},
      {kOriginalFilename, "a\r\nb.pdf", NameRefusal("a\\x0D\\x0Ab.pdf", "символ [\\x0D]")},
      {kOriginalFilename, "a\x7F-b.pdf", NameRefusal("a\\x7F-b.pdf", "символ [\\x7F]")},
      {kOriginalFilename, "a\x98.pdf", NameRefusal("a\\x98.pdf", "символ [\\x98]")},
      {kContentType, "pdf\r\n", ValueRefusal("ContentType", "pdf\\x0D\\x0A", "символ [\\x0D]")},
      {kSender, "77\t01", ValueRefusal("SubjectIdentifier", "77\\x0901", "символ [\\x09]")},
      {kReceiver, "00\x98", ValueRefusal("SubjectIdentifier", "00\\x98", "символ [\\x98]")},
      {kDocumentCode, std::string(31, 'a') + ":",
       ValueRefusal("DocumentCode", std::string(31, 'a') + ":", "символ [:]")},
      {kContentType, "application/pdf", ""},
      {kContentType, "application  pdf", ""},
      {kReceiver, "00  46", ""},
      {kContentType, " xml & <html> ", ""},
      {kSender, "ООО \"Ромашка\" & <1>", ""},
      {kReceiver, " 0046 ", ""},
      {kDocumentCode, "0123456789ABCDEF0123456789abcdef", ""},
  };
  // Beside "скан.pdf", which every package below holds.
  for (const std::string& kept :
       {std::string("Устав ООО.pdf"), std::string("Устав  ООО.pdf"), std::string("* ? < > |.pdf"),
        std::string("CON.pdf"), std::string(251, 'ж') + ".pdf", std::string("Скан.pdf"),
        std::string("\"Ромашка\" & 'сыновья' <1>.pdf"), std::string(" с пробелом впереди.pdf")}) {
    // Every name in the list is tried both as the archive name and as the original name.
    cases.push_back({kFilename, kept, ""});
    cases.push_back({kOriginalFilename, kept, ""});
  }
  // The switch covers every Field value. The trailing return is reached only by a value outside
  // the enum.
  const auto get = [&](Field field, ITarvex* tarvex, ITarvexFile* file) {
    BSTR text = nullptr;
    switch (field) {
      case kFilename: return Text(file->get_Filename(&text), text);
      case kOriginalFilename: return Text(file->get_OriginalFilename(&text), text);
      case kContentType: return Text(file->get_ContentType(&text), text);
      case kSender: return Text(tarvex->get_SenderIdentifier(&text), text);
      case kReceiver: return Text(tarvex->get_ReceiverIdentifier(&text), text);
      case kDocumentCode: return Text(file->get_DocumentCode(&text), text);
    }
    return std::string();
  };
  const auto put = [&](Field field, ITarvex* tarvex, ITarvexFile* file, BSTR text) {
    switch (field) {
      case kFilename: return file->put_Filename(text);
      case kOriginalFilename: return file->put_OriginalFilename(text);
      case kContentType: return file->put_ContentType(text);
      case kSender: return tarvex->put_SenderIdentifier(text);
      case kReceiver: return tarvex->put_ReceiverIdentifier(text);
      case kDocumentCode: return file->put_DocumentCode(text);
    }
    return E_FAIL;
  };
  const std::string package = out_.File("пакет.zip");
  for (const Case& c : cases) {
    // The value is escaped in the trace, so control bytes stay readable in a failure message.
    SCOPED_TRACE(AnsiToUtf8(Escaped(c.value, true)));
    const ComRef<ITarvex> tarvex = NewRegistration();
    // Each case gets a fresh package whose first document is explicitly named "скан.pdf". The
    // "Скан.pdf" case shows that a name differing only in letter case does not clash.
    const ComRef<ITarvexFile> neighbour = Add(tarvex.get(), "04", "скан.pdf", "скан");
    ASSERT_EQ(S_OK, neighbour->put_Filename(Bstr("скан.pdf")));
    const ComRef<ITarvexFile> file = Add(tarvex.get(), "03", "устав.pdf", "устав");
    // The value before the put is kept so a refused case can prove it was left in place.
    const std::string before = get(c.field, tarvex.get(), file.get());
    const HRESULT set = put(c.field, tarvex.get(), file.get(), Bstr(c.value));
    if (!c.refusal.empty()) {
      EXPECT_EQ(E_UNEXPECTED, set);
      EXPECT_EQ(c.refusal, TakeError().description);
      EXPECT_EQ(before, get(c.field, tarvex.get(), file.get()));
      continue;
    }
    ASSERT_EQ(S_OK, set) << TakeError().description;
    EXPECT_EQ(c.value, get(c.field, tarvex.get(), file.get()));
    VARIANT_BOOL done = VARIANT_FALSE;
    ASSERT_EQ(S_OK, tarvex->Save(Bstr(package), &done)) << TakeError().description;
    // Python's zipfile and ElementTree read the name as it was given too;
    // the peer unpacks into a Linux folder, whose names hold 255 bytes.
    const std::string utf8 = AnsiToUtf8(c.value);
    // 'ж' takes two bytes in UTF-8, so the long name is 251 × 2 + 4 = 506 bytes. The peer check is
    // skipped for it, but the reopen check below still runs.
    if (c.field == kFilename && utf8.size() <= 255) {
      EXPECT_NE(std::string::npos, CheckPackage(AnsiToUtf8(package)).find(utf8 + " false"));
    }
    const ComRef<ITarvex> reopened = NewTarvex();
    ASSERT_EQ(S_OK, reopened->Open(Bstr(package), &done)) << TakeError().description;
    ITarvexFile* raw = nullptr;
    // The document under test is index 1 in the reopened package, after the "скан.pdf" neighbour.
    ASSERT_EQ(S_OK, reopened->GetFile(1, &raw));
    const ComRef<ITarvexFile> read(raw);
    EXPECT_EQ(c.value, get(c.field, reopened.get(), read.get()));
  }

  // Nor does a character that cp1251 lacks become another.
  const ComRef<ITarvex> tarvex = NewRegistration();
  const ComRef<ITarvexFile> file = Add(tarvex.get(), "04", "a.pdf", "a");
  const std::string refusal =
      "Имя [caf<U+00E9>] нельзя сохранить в кодировке Windows-1251: символ [U+00E9]";
  // Content types and identifiers get the same "Имя [...]" refusal as names when they hold a
  // character cp1251 lacks.
  EXPECT_EQ(E_UNEXPECTED, file->put_ContentType(Bstr(u"caf\u00E9")));
  EXPECT_EQ(refusal, TakeError().description);
  EXPECT_EQ(refusal, Failure(tarvex->put_SenderIdentifier(Bstr(u"caf\u00E9"))));
  EXPECT_EQ(refusal, Failure(tarvex->put_ReceiverIdentifier(Bstr(u"caf\u00E9"))));
  ITarvexFile* added = reinterpret_cast<ITarvexFile*>(1);
  // AddFile refuses the content type before adding anything and nulls its out pointer.
  EXPECT_EQ(refusal, Failure(tarvex->AddFile(Bstr(), Bstr("04"), Bstr(u"caf\u00E9"), Bstr("b.pdf"),
                                             Bstr("b"), &added)));
  EXPECT_EQ(nullptr, added);
}
