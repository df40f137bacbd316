/*
 * Holds one signature's bytes and its signer's key, and keeps a tree of CTarvexSignature objects
 * that mirrors the countersignature elements nested in its description element. Open binds its own
 * copy of the configuration and reads the file named in the element. It fills the key from the
 * signer read from those bytes, then makes and opens a child for each nested element; each child
 * gets a configuration copy that points at that element. Resign and AddResign add both an element
 * and a child, ClearResignatures removes both, and each of them calls NamesChanged on the
 * configuration. Save writes the bytes under a name made from the owner's file name and this
 * signature's position, then recurses. Signing and checking are refused when the provider test
 * made at construction failed.
 */
#include "lib/package/tarvex_signature.h"

#include "lib/crypto/crypt_object.h"
#include "lib/crypto/crypt_tool.h"
#include "lib/foundation/errors.h"
#include "lib/foundation/file_routines.h"
#include "lib/foundation/path_routines.h"
#include "lib/foundation/value_check_tool.h"
#include "lib/package/tarvex_crypto_tool.h"
#include "lib/package/tarvex_key.h"
#include "lib/package/tarvex_package_config.h"
#include "lib/package/xml_gpr_document.h"
#include "lib/package/xml_gpr_signature.h"

namespace {

constexpr const char* kNoProvider =
    "Не установлен СКЗИ КриптоПро, который требуется для операции: %s";

// The role is not part of the signer data; each caller sets SignRole itself.
void FillKey(CTarvexKey& key, const TarvexSignerInfo& signer) {
  key.SetSha1(signer.Sha1);
  key.SetSubjectCN(signer.SubjectCN);
  key.SetCertificateBody(signer.CertificateBody);
  key.SetSubject(signer.Subject);
  key.SetIssuer(signer.Issuer);
}

// A copy of `config` bound to `node` instead of its own node.
std::unique_ptr<CTarvexPackageConfig> ConfigFor(const CTarvexPackageConfig& config,
                                                CXMLGprExtSignature* node) {
  // The child gets the parent's configuration with only its node changed.
  auto copy = CTarvexPackageConfig::CreateEmpty();
  copy->Assign(config);
  copy->SetNode(node);
  return copy;
}

}  // namespace

CTarvexSignature::CTarvexSignature()
    : key_(std::make_unique<CTarvexKey>()),
      config_(CTarvexPackageConfig::CreateEmpty()),
      cryptography_ok_(CTarvexCryptoTool::IsCryptographyOk()) {
  check_list_.OwnsObjects = StrArrayOwnership::Destroy;
}

CTarvexSignature::~CTarvexSignature() { CloseOnDestroy(); }

bool CTarvexSignature::Open(void* config) {
  return Safe([&] {
    // Closing first means a reopen drops the previous bytes and children; the shown Close always
    // returns true.
    if (!Close()) return false;
    CValueCheckTool::CheckAssigned(config, "config");
    Bind(*static_cast<CTarvexPackageConfig*>(config));
    OpenBound();
    // Each nested element gets this element as its owner before its child is opened, because the
    // child's GetFileName finds its base name and its number through Owner. The child's Bind
    // copies the temporary configuration into its own, so the temporary may go at the end of the
    // statement.
    for (int i = 0; i < node_->Resigns().Count(); ++i) {
      CXMLGprExtSignature* nested = node_->Resigns().Item(i);
      nested->SetOwner(node_);
      resigns_.push_back(std::make_unique<CTarvexSignature>());
      // The countersignature uses the stores of its package too.
      if (!resigns_.back()->Open(ConfigFor(*config_, nested).get())) return false;
    }
    return true;
  });
}

void CTarvexSignature::OpenBound() {
  // An element without a file name is no error: the bytes stay empty and the key is left as it
  // was.
  if (node_->FileName().empty()) return;
  content_ = config_->ReadFile(node_->FileName(), false);
  try {
    // GetSignerInfo throws before FillKey runs, so an unreadable signer leaves the key as it was
    // while the bytes are kept.
    FillKey(*key_, CTarvexCryptoTool::GetSignerInfo(content_));
    key_->SignRole = node_->Role();
  } catch (const Exception& error) {
    DebugLog("%s", {error.Message()});
  }
}

bool CTarvexSignature::Close() {
  return Safe([&] {
    // Only the bytes, the binding and the children go; the elements, the key and the configuration
    // stay.
    content_.clear();
    node_ = nullptr;
    resigns_.clear();
    return true;
  });
}

bool CTarvexSignature::New(void* config) {
  return Safe([&] {
    // This is only a guard: New reads no file and leaves the bytes as they are.
    if (IsOpened()) RaiseError("Документ уже открыт, операция невозможна");
    CValueCheckTool::CheckAssigned(config, "config");
    Bind(*static_cast<CTarvexPackageConfig*>(config));
    return true;
  });
}

void CTarvexSignature::Bind(const CTarvexPackageConfig& config) {
  // A node of any other type casts to null and is refused before config_ is touched, so a refused
  // Bind leaves the object as it was.
  auto* node = dynamic_cast<CXMLGprExtSignature*>(config.Node());
  CValueCheckTool::CheckAssigned(node, "Node", "config");
  config_->Assign(config);
  node_ = node;
}

bool CTarvexSignature::Save() {
  return Safe([&] {
    // The name is computed again on every save, so a signature whose position changed is written,
    // and recorded, under its new number.
    config_->WriteFile(GetFileName(), content_);
    for (const auto& resign : resigns_) {
      // Stops at the first child that fails; the files written before it stay.
      if (!resign->Save()) return false;
    }
    return true;
  });
}

std::string CTarvexSignature::GetFileName() {
  CheckOpened();
  std::string base;
  CXMLGprExtSignatureCollection* owner_list = nullptr;
  if (auto* document = dynamic_cast<CXMLGprExtDocument*>(node_->Owner())) {
    base = document->FileName();
    owner_list = &document->Signatures();
  } else if (auto* signature = dynamic_cast<CXMLGprExtSignature*>(node_->Owner())) {
    base = signature->FileName();
    owner_list = &signature->Resigns();
  } else {
    RaiseError("Не назначен Owner");
  }
  // Stays 1 when the node is not found in its owner's list. Example: the third entry under "d.xml"
  // gives "d.xml_3.p7s".
  int number = 1;
  for (int i = 0; i < owner_list->Count(); ++i) {
    if (owner_list->Item(i) == node_) {
      number = i + 1;
      break;
    }
  }
  const std::string name = Format("%s_%d.p7s", {base, number});
  // Stored in the element, so the description names the file that the save writes.
  node_->SetFileName(name);
  return name;
}

void CTarvexSignature::SetFileName(const std::string& name) {
  CheckOpened();
  node_->SetFileName(name);
}

void CTarvexSignature::Resign(CTarvexKey* key) {
  Safe([&] {
    CValueCheckTool::CheckAssigned(key, "pKey");
    if (!cryptography_ok_) RaiseErrorFmt(kNoProvider, {"подписание"});
    CheckOpened();
    for (const auto& resign : resigns_) {
      // A countersigner with the same SHA-1 is refused before anything is signed.
      if (resign->key_->Sha1() == key->Sha1()) {
        RaiseErrorFmt("Подпись [%s] уже имеется под подписью [%s]",
                      {key->SubjectCN(), key_->SubjectCN()});
      }
    }
    CValueCheckTool::CheckAssigned(key->CertContext, "CertContext", "pKey");
    const CCryptCertificate certificate(key->CertContext);
    // The detached signature covers this signature's bytes, not the document content.
    // AddResignBytes repeats the duplicate test on the signer it reads from the result.
    AddResignBytes(CCryptTool::SignMessage(&certificate, content_, 0), key->SignRole);
  });
}

void CTarvexSignature::AddResign(const std::string& signature, uint8_t role) {
  Safe([&] {
    // Unlike Resign, this needs no provider: without one the signer is not read, duplicates are
    // not detected and the child's key stays empty.
    CValueCheckTool::CheckNotEmpty(signature, "sSignatureContent");
    AddResignBytes(signature, role);
  });
}

void CTarvexSignature::AddResignBytes(const std::string& signature, uint8_t role) {
  CheckOpened();
  TarvexSignerInfo signer;
  if (cryptography_ok_) {
    signer = CTarvexCryptoTool::GetSignerInfo(signature);
    for (const auto& resign : resigns_) {
      if (resign->key_->Sha1() == signer.Sha1) {
        RaiseErrorFmt("Добавляемая переподпись [%s] уже имеется под документом",
                      {signer.SubjectCN});
      }
    }
  }
  // NamesChanged follows right after the element is added, because the set of signature names has
  // just grown.
  CXMLGprExtSignature* element = node_->Resigns().Add();
  config_->NamesChanged();
  element->SetOwner(node_);
  element->SetRole(role);
  auto resign = std::make_unique<CTarvexSignature>();
  resign->Bind(*ConfigFor(*config_, element));
  // The child is not opened from a file: its bytes are set here, and its element has no file name
  // until GetFileName gives it one.
  resign->content_ = signature;
  if (cryptography_ok_) {
    FillKey(*resign->key_, signer);
    resign->key_->SignRole = role;
  }
  resigns_.push_back(std::move(resign));
}

void CTarvexSignature::ClearResignatures() {
  Safe([&] {
    CheckOpened();
    // The children point at their elements, so they are dropped before the elements are cleared.
    resigns_.clear();
    node_->Resigns().Clear();
    config_->NamesChanged();
  });
}

void CTarvexSignature::CheckResignatures(bool download, bool check_revocation) {
  if (!cryptography_ok_) RaiseErrorFmt(kNoProvider, {"проверка ЭЦП"});
  for (size_t j = 0; j < resigns_.size(); ++j) {
    try {
      // This signature's bytes are the signed data, and each countersignature's bytes are the
      // signature checked against them.
      CTarvexCryptoTool::CheckSignatureEx(config_->UseUserStorage(), content_, check_revocation,
                                          download, &check_list_, resigns_[j]->content_,
                                          config_->VerifiedIssuers());
    } catch (const Exception& error) {
      // The index in the message is the 0-based position among the direct countersignatures.
      RaiseErrorFmt("Ошибка при проверке подписих [#%d] под подписью: %s", {j, error.Message()});
    }
  }
}

void CTarvexSignature::CheckOpened() const {
  if (node_ == nullptr) RaiseError("Документ не открыт");
}
