// The files behind stores and key containers reach the disk before a
// write reports success, and a write that fails leaves them as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/crypt/cert_store.h"
#include "platform/crypt/crypt_prov.h"
#include "platform/crypt/crypt_refs.h"
#include "platform/kernel/error_codes.h"
#include "platform/kernel/last_error.h"
#include "tests/support/crypt_roots.h"
#include "tests/support/replace_trace.h"
#include "tests/support/system_call_faults.h"
#include "tests/support/test_pki.h"

namespace {

namespace fs = std::filesystem;

// roots_ gives each test a fresh folder for stores and key containers. The helpers open the
// current user's MY store there, bind the signer's certificate to a container, and find files
// under the folder by name.
class CryptFilesTest : public testing::Test {
 protected:
  StoreRef OpenMy() const {
    return StoreRef(CertOpenStore(CERT_STORE_PROV_SYSTEM_W, kMsgEncoding, nullptr,
                                  CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_NO_CRYPT_RELEASE_FLAG,
                                  u"MY"));
  }
  // Adds the signer's certificate to MY, bound to `container`.
  static bool AddSigner(HCERTSTORE store, const std::u16string& container) {
    // The certificate gets a key-provider property naming the container, the GOST provider type
    // and the exchange key, and is then added to the store, replacing an equal certificate, so a
    // second call rebinds the entry the first one made. False means either call failed.
    CertRef signer(CertCreateCertificateContext(kMsgEncoding, Pki("signer.cer")));
    CryptKeyProvInfo info;
    info.ContainerName = container;
    info.ProvType = kGostProviderType;
    info.KeySpec = AT_KEYEXCHANGE;
    return CertSetCertificateContextProperty(signer.get(), CERT_KEY_PROV_INFO_PROP_ID, 0, &info) &&
           CertAddCertificateContextToStore(store, signer.get(), CERT_STORE_ADD_REPLACE_EXISTING,
                                            nullptr);
  }
  // Returns the container named by the first certificate in MY, or "-" when the store is empty or
  // that certificate is unbound; the failure test uses it to see which binding survived.
  std::u16string ContainerInMy() const {
    StoreRef my = OpenMy();
    PCCERT_CONTEXT found = CertEnumCertificatesInStore(my.get(), nullptr);
    CryptKeyProvInfo info;
    const bool bound = found != nullptr &&
                       CertGetCertificateContextProperty(found, CERT_KEY_PROV_INFO_PROP_ID, &info);
    CertFreeCertificateContext(found);
    return bound ? info.ContainerName : u"-";
  }
  // The files under the roots whose name holds `part`.
  std::vector<std::string> FilesHolding(const std::string& part) const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(roots_.Dir().Path())) {
      if (entry.path().filename().string().find(part) != std::string::npos) {
        found.push_back(entry.path());
      }
    }
    return found;
  }

  CryptRoots roots_;
};

TEST_F(CryptFilesTest, EveryStoreAndKeyFileIsFlushedBeforeItsRenameAndItsFolderAfter) {
  TraceSystemCalls(roots_.Dir().Path());
  HCRYPTPROV prov = nullptr;
  ASSERT_TRUE(CryptAcquireContextA(&prov, "key", nullptr, kGostProviderType, CRYPT_NEWKEYSET));
  HCRYPTKEY key = nullptr;
  ASSERT_TRUE(CryptImportPemKey(prov, Pki("signer.key"), &key));
  EXPECT_TRUE(CryptSetKeyParam(key, KP_CERTIFICATE, Pki("signer.cer"), 0));
  CryptDestroyKey(key);
  CryptReleaseContext(prov, 0);
  ASSERT_TRUE(AddSigner(OpenMy().get(), u"key"));
  const std::vector<std::string> calls = TracedSystemCalls();
  TraceSystemCalls("");

  // The key, the container's certificate, and the store's entry with its
  // property.
  std::vector<std::string> written;
  for (const char* part : {"private.pem", ".cer", ".prop"}) {
    for (const std::string& file : FilesHolding(part)) written.push_back(file);
  }
  // Four files: private.pem for the key, two .cer files (one for the container's certificate, one
  // for the store entry) and that entry's .prop. Each must show write, flush, rename and folder
  // flush in the trace.
  EXPECT_EQ(4u, written.size());
  for (const std::string& file : written) {
    EXPECT_TRUE(FlushedAroundRename(calls, file));
  }
}

TEST_F(CryptFilesTest, AFailedWriteFlushOrCloseLeavesTheKeyAndTheStoreAsTheyWere) {
  ASSERT_TRUE(AddSigner(OpenMy().get(), u"old"));
  HCRYPTPROV prov = nullptr;
  ASSERT_TRUE(CryptAcquireContextA(&prov, "key", nullptr, kGostProviderType, CRYPT_NEWKEYSET));
  // For every replace step failed on the ".tmp-" temporaries, the store addition and the key
  // import must both fail with the injected error. MY must still bind the certificate to "old",
  // the container must hold no exchange key, and no temporary may remain.
  for (const FailedReplaceStep& c : FailedReplaceSteps(".tmp-")) {
    SCOPED_TRACE(c.rules);
    SetSystemCallFaults(c.rules);
    const bool added = AddSigner(OpenMy().get(), u"new");
    const uint32_t store_error = GetLastError();
    const bool imported = CryptImportPemKey(prov, Pki("signer.key"), nullptr);
    const uint32_t key_error = GetLastError();
    SetSystemCallFaults("");
    EXPECT_FALSE(added);
    EXPECT_EQ(c.error, store_error);
    EXPECT_FALSE(imported);
    EXPECT_EQ(c.error, key_error);
    EXPECT_EQ(u"old", ContainerInMy());
    HCRYPTKEY key = nullptr;
    EXPECT_FALSE(CryptGetUserKey(prov, AT_KEYEXCHANGE, &key));
    EXPECT_EQ(std::vector<std::string>{}, FilesHolding(".tmp-"));
  }
  CryptReleaseContext(prov, 0);
}

}  // namespace
