/*
 * Checks that messages enveloped by CCryptoAPI20Utils and by openssl's cms command with the gost
 * engine decrypt on the other side. It also checks that our envelope has the expected structure,
 * and that wrong recipients, malformed input and oversized content are refused with their exact
 * error text. SetUp puts the signer's key in a container and registers the signer's certificate in
 * the user's personal store bound to that container. It also writes PEM copies of both test
 * certificates into the fixture's temporary root. The openssl helpers pass data through fixed file
 * names in that root, so each call overwrites the previous call's files and every helper relies on
 * SetUp having run.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "lib/crypto/cryptoapi20_utils.h"
#include "tests/lib/crypto/cryptoapi20_test_support.h"
#include "tests/support/bounded_child.h"
#include "tests/support/crypt_roots.h"

namespace {

// Location and store arguments passed to both OpenSystemStore and AddCertificateToStore, so every
// test opens the same store SetUp filled.
constexpr int kUser = 2, kMy = 1;
// SetUp both fills this container with the signer's key and names it when registering the
// certificate, which is what lets the store find a private key for the signer.
const std::string kContainer = "\\\\.\\HDIMAGE\\Иванов";

// Bytes of any value, the same on every run.
std::string Content(size_t size) {
  // Seeding with the size makes the bytes depend only on the size, so a failing size replays byte
  // for byte; each char keeps the low 8 bits of a 32-bit draw.
  std::mt19937 random(static_cast<unsigned>(size));
  std::string content(size, '\0');
  for (char& c : content) c = static_cast<char>(random());
  return content;
}

class EncryptionTest : public testing::Test {
 protected:
  // The PEM files exist only for openssl, which takes recipients and "-recip" as PEM; an ASSERT
  // failure here ends SetUp before the test body runs.
  void SetUp() override {
    // The signer's certificate in "MY", bound to the container of its key.
    PutKeyInContainer(kContainer, "signer");
    // The imported context is owned by the fixture and released in TearDown.
    recipient_ = CCryptoAPI20Utils::ImportCertificate(Pki("signer.cer"));
    CCryptoAPI20Utils::AddCertificateToStore(prov_.Get(), kUser, kMy, recipient_, kContainer);
    for (const char* name : {"signer", "signer2"}) {
      ASSERT_EQ(0, RunCommand("openssl x509 -inform DER -in " +
                              Quoted(PkiPath(std::string(name) + ".cer")) + " -out " +
                              Quoted(File(std::string(name) + ".pem")))
                       .status);
    }
  }
  void TearDown() override { CertFreeCertificateContext(recipient_); }

  std::string File(const std::string& name) const { return roots_.Dir().File(name); }

  // Our decryption with the personal store, opened as the key tool opens it.
  static std::string Decrypt(const std::string& encrypted) {
    // A fresh store handle is opened per call and closed before the expectation, so a failed
    // decryption still releases it; on failure the returned text stays empty.
    HCERTSTORE my = CCryptoAPI20Utils::OpenSystemStore(nullptr, kUser, kMy);
    std::string plain;
    const std::string error =
        ErrorOf([&] { plain = CCryptoAPI20Utils::DecryptWithStore(my, encrypted); });
    CertCloseStore(my, 0);
    EXPECT_EQ("no error", error);
    return plain;
  }

  // openssl's encryption of the content for a recipient of the test PKI.
  // With "-stream" openssl writes indefinite lengths, as other GOST
  // implementations do by default.
  std::string OpensslEncrypt(const std::string& content, const std::string& recipient,
                             const std::string& flags = "-engine gost -gost89") const {
    // The content travels to openssl through a file, so binary bytes need no quoting; "-binary"
    // keeps them unchanged.
    WriteBytes(File("plain"), content);
    EXPECT_EQ(0,
              RunCommand("openssl cms -encrypt " + flags + " -binary -in " + Quoted(File("plain")) +
                         " -outform DER -out " + Quoted(File("openssl.p7m")) + " " +
                         Quoted(File(recipient + ".pem")) + " 2>/dev/null")
                  .status);
    return ReadBytes(File("openssl.p7m"));
  }

  // openssl's decryption of our message with the signer's key.
  std::string OpensslDecrypt(const std::string& encrypted) const {
    // Our DER message goes to openssl by file, and the signer's PEM certificate picks the
    // recipient whose key "-inkey" supplies.
    WriteBytes(File("ours.p7m"), encrypted);
    EXPECT_EQ(0, RunCommand("openssl cms -decrypt -engine gost -binary -inform DER -in " +
                            Quoted(File("ours.p7m")) + " -recip " + Quoted(File("signer.pem")) +
                            " -inkey " + Quoted(PkiPath("signer.key")) + " -out " +
                            Quoted(File("decrypted")) + " 2>/dev/null")
                     .status);
    return ReadBytes(File("decrypted"));
  }

  // Supplies the temporary directory behind File().
  CryptRoots roots_;
  // Its provider handle is what AddCertificateToStore registers certificates with.
  VerifyContext prov_;
  PCCERT_CONTEXT recipient_ = nullptr;
};

TEST_F(EncryptionTest, OpensslAndWeReadEachOthersMessages) {
  // 5 << 20 is 5242880 bytes, so both tiny and multi-megabyte messages cross in each direction.
  for (size_t size : {size_t{1}, size_t{1024}, size_t{5} << 20}) {
    SCOPED_TRACE(size);
    const std::string content = Content(size);
    // Four crossings per size: ours to openssl, ours to ours, and openssl's definite-length and
    // indefinite-length ("-stream") encodings to ours.
    const std::string ours = CCryptoAPI20Utils::EncryptForRecipient(recipient_, content);
    EXPECT_EQ(content, OpensslDecrypt(ours));
    EXPECT_EQ(content, Decrypt(ours));
    EXPECT_EQ(content, Decrypt(OpensslEncrypt(content, "signer")));
    EXPECT_EQ(content, Decrypt(OpensslEncrypt(content, "signer", "-engine gost -gost89 -stream")));
  }
}

TEST_F(EncryptionTest, OurMessageIsEnvelopedDataForOneRecipient) {
  // A one-byte content is enough, since only the envelope's structure is inspected.
  WriteBytes(File("ours.p7m"), CCryptoAPI20Utils::EncryptForRecipient(recipient_, "x"));
  const std::string printed =
      RunCommand("openssl cms -cmsout -print -inform DER -in " + Quoted(File("ours.p7m"))).output;
  for (const char* expected : {
           "contentType: pkcs7-envelopedData",
           "version: 0",
           "issuerAndSerialNumber",
           "serialNumber: 9970688932488410113",  // 0x8A5F00C1D2E3F401
           "contentType: pkcs7-data",
           "algorithm: GOST 28147-89 (1.2.643.2.2.21)",
           // The content cipher's parameters in the set older peers read.
           "id-Gost28147-89-CryptoPro-A-ParamSet",
       }) {
    EXPECT_NE(std::string::npos, printed.find(expected)) << expected << "\n" << printed;
  }
  // Counting "d.ktri:" proves exactly one key-transport recipient; the search restarts one past
  // each hit, so every occurrence is counted once.
  EXPECT_EQ(1u, [&] {
    size_t count = 0;
    for (size_t at = printed.find("d.ktri:"); at != std::string::npos;
         at = printed.find("d.ktri:", at + 1)) {
      ++count;
    }
    return count;
  }());
}

TEST_F(EncryptionTest, ARecipientByKeyAgreementIsNamedAsUnsupported) {
  // openssl names an EC recipient by key agreement; its certificate is ours.
  ASSERT_EQ(0, RunCommand("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
                          "-nodes -subj /CN=EC -days 1 -keyout " +
                          Quoted(File("ec.key")) + " -out " + Quoted(File("ec.pem")) +
                          " 2>/dev/null && openssl x509 -in " + Quoted(File("ec.pem")) +
                          " -outform DER -out " + Quoted(File("ec.cer")))
                   .status);
  const std::string encrypted = OpensslEncrypt("secret", "ec", "-aes128");
  // Proves openssl really chose key agreement ("d.kari:") for the EC certificate, so the refusal
  // below is for that reason and not another.
  ASSERT_NE(std::string::npos,
            RunCommand("openssl cms -cmsout -print -inform DER -in " + Quoted(File("openssl.p7m")))
                .output.find("d.kari:"));
  PCCERT_CONTEXT ec = CCryptoAPI20Utils::ImportCertificate(ReadBytes(File("ec.cer")));
  // Registered with an empty container name, so the store holds the certificate without binding it
  // to any key.
  CCryptoAPI20Utils::AddCertificateToStore(prov_.Get(), kUser, kMy, ec, "");
  CertFreeCertificateContext(ec);
  HCERTSTORE my = CCryptoAPI20Utils::OpenSystemStore(nullptr, kUser, kMy);
  EXPECT_EQ(
      "Ошибка при расшифровании (1): 0xA0091001 (-1610018815): Получатель сообщения указан через "
      "согласование ключей (key agreement), а расшифрование для такого получателя не "
      "поддерживается",
      ErrorOf([&] { CCryptoAPI20Utils::DecryptWithStore(my, encrypted); }));
  CertCloseStore(my, 0);
}

TEST_F(EncryptionTest, AMessageForSomeoneElseIsNotDecrypted) {
  // Encrypted for signer2, whose certificate SetUp never put in the store, so no matching key can
  // be found.
  const std::string encrypted = OpensslEncrypt("secret", "signer2");
  HCERTSTORE my = CCryptoAPI20Utils::OpenSystemStore(nullptr, kUser, kMy);
  EXPECT_EQ(
      "Ошибка при расшифровании (1): 0x8009200C (-2146885620): Не удается найти сертификат и "
      "закрытый ключ для расшифровки",
      ErrorOf([&] { CCryptoAPI20Utils::DecryptWithStore(my, encrypted); }));
  // Plain text that is not DER fails at the ASN.1 decoding stage, before any recipient lookup.
  EXPECT_EQ(
      "Ошибка при расшифровании (1): 0x8009310B (-2146881269): ASN1: обнаружено неверное "
      "значение тега",
      ErrorOf([&] { CCryptoAPI20Utils::DecryptWithStore(my, "not a message"); }));
  CertCloseStore(my, 0);
  // A null recipient is refused as an invalid parameter rather than dereferenced.
  EXPECT_EQ("Ошибка при шифровании (1): 0x00000057 (87): Параметр задан неверно",
            ErrorOf([] { CCryptoAPI20Utils::EncryptForRecipient(nullptr, "secret"); }));
}

TEST_F(EncryptionTest, WhatNoMessageHoldsIsRefusedBeforeAnythingIsMadeForIt) {
#ifdef __SANITIZE_ADDRESS__
  // Skipped under AddressSanitizer, whose allocator would end the child on a failed allocation
  // instead of letting the refusal be observed.
  GTEST_SKIP() << "the sanitizer's allocator ends the process where an allocation would fail";
#endif
  // One byte past the message limit, so decryption must refuse on size alone.
  std::string beyond(kCryptMaxMessageSize + 1, '\0');
  // The message limit 537919488 is 513 × 1048576 and the content limit 536870912 is 512 × 1048576,
  // one MiB apart, as the text states.
  const std::string refused =
      " (1): 0xA0091002 (-1610018814): Криптографическое сообщение не может быть длиннее "
      "537919488 байт (513 МБ), а вкладываемое в него содержимое не может быть длиннее "
      "536870912 байт (512 МБ)";
  // Nothing of the content's size is allocated before the refusal.
  const std::string answer = InBoundedChild(
      64 << 20,
      [&] {
        // The lambda runs in a child bounded to 64 << 20 = 67108864 bytes, far below the input's
        // size, so any copy of the input would fail there instead of reaching the refusal.
        HCERTSTORE my = CCryptoAPI20Utils::OpenSystemStore(nullptr, kUser, kMy);
        const std::string decrypting =
            ErrorOf([&] { CCryptoAPI20Utils::DecryptWithStore(my, beyond); });
        CertCloseStore(my, 0);
        // Shrunk to one byte past the content limit, so encryption is tested at its own, smaller
        // bound.
        beyond.resize(kCryptMaxContentSize + 1);
        return ErrorOf([&] { CCryptoAPI20Utils::EncryptForRecipient(recipient_, beyond); }) + "\n" +
               decrypting;
      },
      File("answer"));
  // Both operations share the same refusal text after their own prefix, in the order the child
  // joined them.
  EXPECT_EQ("Ошибка при шифровании" + refused + "\nОшибка при расшифровании" + refused, answer);
}

}  // namespace
