// The key command as a user runs it: texts in UTF-8 on the command line.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/crypt/cert_store.h"
#include "platform/crypt/crypt_prov.h"
#include "platform/kernel/codepage.h"
#include "tests/support/crypt_roots.h"
#include "tests/support/file_bytes.h"
#include "tests/support/keys_tool.h"
#include "tests/support/openssl.h"
#include "tests/support/system_call_faults.h"
#include "tests/support/test_pki.h"

namespace {

CommandResult Tool(const std::string& arguments) { return KeysTool(arguments + " 2>/dev/null"); }

// A container's name on the command line, in UTF-8 as a user types it.
std::string QuotedName(const std::string& cp1251) { return Quoted(AnsiToUtf8(cp1251)); }

// The arguments that import the key and certificate of the test PKI's
// `signer` into `container` of the user's key set, or the machine's.
std::string ImportArguments(const std::string& container, const std::string& signer,
                            bool machine = false) {
  return std::string("import ") + (machine ? "--machine " : "") + QuotedName(container) + " " +
         Quoted(PkiPath(signer + ".key")) + " " + Quoted(PkiPath(signer + ".cer"));
}

// Whether `text`, the tool's UTF-8 output, holds the cp1251 `part`.
bool Says(const std::string& text, const std::string& part) {
  return text.find(AnsiToUtf8(part)) != std::string::npos;
}

// A certificate of the user's store "MY" bound to a container, and whether
// the container's key is its key, so that signing with it works.
struct Bound {
  std::string certificate;
  bool signs = false;
  bool operator==(const Bound&) const = default;
  friend void PrintTo(const Bound& bound, std::ostream* out) {
    *out << "{certificate of " << bound.certificate.size() << " bytes, "
         << (bound.signs ? "signs" : "does not sign") << "}";
  }
};

std::vector<Bound> BoundTo(const std::string& container) {
  std::vector<Bound> bound;
  HCERTSTORE store =
      CertOpenStore(CERT_STORE_PROV_SYSTEM_W, kMsgEncoding, nullptr,
                    CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_READONLY_FLAG, u"MY");
  if (store == nullptr) return bound;
  for (PCCERT_CONTEXT cert = CertEnumCertificatesInStore(store, nullptr); cert != nullptr;
       cert = CertEnumCertificatesInStore(store, cert)) {
    CryptKeyProvInfo info;
    if (!CertGetCertificateContextProperty(cert, CERT_KEY_PROV_INFO_PROP_ID, &info) ||
        info.ContainerName != AnsiToWide(container)) {
      continue;
    }
    EVP_PKEY* key = CryptAcquireCertificateEvpKey(cert);
    bound.push_back({cert->Encoded(), key != nullptr});
    EVP_PKEY_free(key);
  }
  CertCloseStore(store, 0);
  return bound;
}

// What the container of the test PKI's `signer` holds when it is whole.
std::vector<Bound> WholeOf(const std::string& signer) { return {{Pki(signer + ".cer"), true}}; }

class TarvexKeysTest : public testing::Test {
 protected:
  // The tool's exit code and what it said on stderr.
  CommandResult Import(const std::string& container, const std::string& signer,
                       const std::string& before = "") {
    return KeysTool(ImportArguments(container, signer) + " 2>&1 >/dev/null", before);
  }

  std::string UserKeys() const { return roots_.User() + "/keys"; }

  CryptRoots roots_;
};

TEST_F(TarvexKeysTest, ImportsListsAndLeavesNothingOfAFailedImport) {
  const CommandResult none = Tool("list");
  EXPECT_EQ("", none.output);
  EXPECT_EQ(0, none.status);
  const std::string key = Quoted(PkiPath("signer.key"));
  // The key with another signer's certificate: refused, and the new
  // container goes again.
  EXPECT_EQ(1,
            Tool("import " + QuotedName("чужой") + " " + key + " " + Quoted(PkiPath("signer2.cer")))
                .status);
  EXPECT_EQ(1, Tool("import " + QuotedName("нет ключа") + " " + Quoted(PkiPath("root.cer")) + " " +
                    Quoted(PkiPath("signer.cer")))
                   .status);
  EXPECT_EQ("", Tool("list").output);

  ASSERT_EQ(0, Tool(ImportArguments("\\\\.\\HDIMAGE\\Иванов", "signer")).status);
  ASSERT_EQ(0, Tool("import --machine " + QuotedName("машинный") + " " + key + " " +
                    Quoted(PkiPath("signer.cer")))
                   .status);
  // Each container with its certificate's thumbprint and subject.
  const std::string certificate =
      "    " + OpensslSha1(PkiPath("signer.cer")) + "  C=RU, CN=Иванов Иван Иванович\n";
  EXPECT_EQ(AnsiToUtf8("\\\\.\\HDIMAGE\\Иванов\n" + certificate), Tool("list").output);
  EXPECT_EQ(AnsiToUtf8("машинный\n" + certificate), Tool("list --machine").output);
  // An existing container is never overwritten.
  EXPECT_EQ(1, Tool(ImportArguments("\\\\.\\HDIMAGE\\Иванов", "signer2")).status);
  EXPECT_EQ(WholeOf("signer"), BoundTo("\\\\.\\HDIMAGE\\Иванов"));
  EXPECT_EQ(2, Tool("import only-two-arguments").status);
}

// Two imports of one name at once, many times over: one makes the
// container whole and the other is refused without touching it.
TEST_F(TarvexKeysTest, OfTwoImportsOfOneNameAtOnceOneWinsWhole) {
  constexpr int kRounds = 150;
  const TempDir said;
  // Each round starts both and waits for both; the shell variable named
  // after a signer holds its process, the file named after it what it
  // said. A name of its own to each round: "MY" binds a certificate to the
  // container it was last imported into.
  std::string round;
  for (const char* signer : {"signer", "signer2"}) {
    const std::string files = Quoted(PkiPath(std::string(signer) + ".key")) + " " +
                              Quoted(PkiPath(std::string(signer) + ".cer"));
    round += KeysToolCommand() + " import race-$1 " + files + " >/dev/null 2>" +
             Quoted(said.File(signer)) + " & " + signer + "=$!; ";
  }
  round += "wait $signer; a=$?; wait $signer2; echo $a $?";
  int both = 0, neither = 0, unsound = 0, unexplained = 0;
  for (int i = 0; i < kRounds; ++i) {
    const std::string name = "race-" + std::to_string(i);
    std::istringstream statuses(
        RunCommand("sh -c " + Quoted(round) + " round " + std::to_string(i)).output);
    int first = -1, second = -1;
    ASSERT_TRUE(statuses >> first >> second);
    if (first == 0 && second == 0) ++both;
    if (first != 0 && second != 0) ++neither;
    if ((first == 0) == (second == 0)) continue;
    const std::string winner = first == 0 ? "signer" : "signer2";
    if (BoundTo(name) != WholeOf(winner)) ++unsound;
    if (!Says(ReadBytes(said.File(first == 0 ? "signer2" : "signer")), "Объект уже существует")) {
      ++unexplained;
    }
  }
  EXPECT_EQ(0, both) << "rounds where both imports reported success";
  EXPECT_EQ(0, neither) << "rounds where both imports failed";
  EXPECT_EQ(0, unsound) << "rounds whose container was lost or mixed";
  EXPECT_EQ(0, unexplained) << "rounds whose loser did not say the name was taken";
}

// An import that fails keeps the container it found and leaves nothing of
// its own, whatever step fails: a retry then makes the container whole.
TEST_F(TarvexKeysTest, AFailedImportKeepsWhatItFoundAndLeavesNothingOfItsOwn) {
  ASSERT_EQ(0, Import("есть", "signer").status);
  struct Case {
    const char* rules;
    const char* name;  // "есть" is there
    const char* said;  // part of what the tool says
  } cases[] = {
      // Whether the container is there cannot be told by looking.
      {"stat:/keys/:EIO", "есть", "Объект уже существует"},
      {"mkdir:/keys/:EACCES", "новый", "Не удалось создать контейнер [новый]: 0x00000005"},
      // The name, the first file written, then the key and the certificate.
      {"write:/keys/:ENOSPC:1", "новый", "Не удалось создать контейнер [новый]: 0x00000070"},
      {"rename:/name:EROFS", "новый", "Не удалось создать контейнер [новый]"},
      {"write:/private.pem:ENOSPC", "новый", "Не удалось поместить ключ в контейнер"},
      {"write:/certificate.cer:ENOSPC", "новый", "Не удалось поместить сертификат в контейнер"},
  };
  const std::vector<std::string> found = FolderNames(UserKeys());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rules);
    const CommandResult failed = Import(c.name, "signer2", FaultEnvironment(c.rules));
    EXPECT_EQ(1, failed.status);
    EXPECT_TRUE(Says(failed.output, c.said)) << failed.output;
    EXPECT_EQ(found, FolderNames(UserKeys()));
    EXPECT_EQ(WholeOf("signer"), BoundTo("есть"));
    if (c.name == std::string("есть")) continue;
    EXPECT_EQ(0, Import(c.name, "signer2").status);
    EXPECT_EQ(WholeOf("signer2"), BoundTo(c.name));
    HCRYPTPROV none = nullptr;
    EXPECT_TRUE(
        CryptAcquireContextA(&none, c.name, nullptr, kGostProviderType, CRYPT_DELETEKEYSET));
  }
  // A clean-up that fails says so; the name goes last, so that the
  // container stays listed and can be deleted.
  const CommandResult stuck = Import(
      "застрял", "signer2", FaultEnvironment("rename:/stores/:EIO;unlink:/private.pem:EACCES"));
  EXPECT_EQ(1, stuck.status);
  EXPECT_TRUE(Says(stuck.output, "Не удалось удалить контейнер [застрял]: 0x00000005"))
      << stuck.output;
  EXPECT_TRUE(Says(Tool("list").output, "застрял\n"));
}

// A key set that cannot all be read lists what it can, and says which
// folder refused and why, and fails, as ls does.
TEST_F(TarvexKeysTest, AListingNamesTheFoldersOfTheKeySetThatCannotBeRead) {
  for (const auto& [name, signer] : {std::pair{"машинный", "signer"}, {"чужой", "signer2"}}) {
    ASSERT_EQ(0, Tool(ImportArguments(name, signer, true)).status);
  }
  const std::string keys = roots_.Machine() + "/keys";
  const std::string other = ContainerFolder(roots_.Machine(), "чужой");
  ASSERT_FALSE(other.empty());
  const std::string listed = AnsiToUtf8("машинный\n    " + OpensslSha1(PkiPath("signer.cer")) +
                                        "  C=RU, CN=Иванов Иван Иванович\n");
  struct Case {
    std::string rules;
    std::string listed;
    std::string said;
  } cases[] = {
      {"open:" + other + "/name:EACCES", listed,
       "Не удалось прочитать контейнер набора ключей [" + other + "]: 0x00000005"},
      {"opendir:" + keys + ":EACCES", "",
       "Не удалось прочитать набор ключей [" + keys + "]: 0x00000005"},
      // A folder that an import killed half-way left without its name.
      {"open:" + other + "/name:ENOENT", listed,
       "Не удалось прочитать контейнер набора ключей [" + other + "]: 0x00000002"},
  };
  const TempDir said;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rules);
    const CommandResult list =
        KeysTool("list --machine 2>" + Quoted(said.File("stderr")), FaultEnvironment(c.rules));
    EXPECT_EQ(1, list.status);
    EXPECT_EQ(c.listed, list.output);
    const std::string text = ReadBytes(said.File("stderr"));
    EXPECT_TRUE(Says(text, c.said)) << text;
  }
  EXPECT_EQ(0, Tool("list --machine").status);
}

}  // namespace
