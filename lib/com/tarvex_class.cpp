/*
 * Exposes one package through COM automation. Initialize makes the CTarvexDoc that every method
 * works on, with user storage switched on. Almost every method goes through Result or Safe. These
 * convert BSTR arguments with the bstr_text helpers, and names and identifiers use BstrToAnsiName,
 * which refuses characters that have no cp1251 form. They then call the package and return the
 * outcome as a VARIANT_BOOL, a count or an interface. Files and signatures come back as
 * CTarvexIntfTool objects, and each is given its file index and the shared package_.
 */
#include "lib/com/tarvex_class.h"

#include "lib/com/bstr_text.h"
#include "lib/com/tarvex_intf_tool.h"
#include "lib/package/tarvex_code_tool.h"
#include "lib/package/tarvex_doc.h"
#include "lib/package/tarvex_document.h"
#include "lib/package/tarvex_key.h"
#include "lib/package/tarvex_package_config.h"
#include "lib/package/tarvex_tool.h"
// CTarvexDoc constructs its description inline.
#include "lib/package/xml_gpr_package.h"

CAutoObjectBase* CTarvex_class::Create(CAutoObjectFactory& factory) {
  return new CTarvex_class(factory);
}

CTarvex_class::CTarvex_class(CAutoObjectFactory& factory) : CAutoObject(factory) {}

CTarvex_class::~CTarvex_class() = default;

void CTarvex_class::Initialize() {
  // The constructor leaves package_ empty and the methods dereference it, so Initialize must run
  // before any of them.
  package_ = std::make_shared<CTarvexDoc>();
  package_->SetUseUserStorage(true);
}

template <typename T, typename Work>
HRESULT CTarvex_class::Result(T* result, Work work) {
  // A null out-pointer fails with E_POINTER before any work. An interface or BSTR out is cleared
  // first, so a failed call leaves it null.
  if (!PrepareOut(result)) return E_POINTER;
  // The out-value is assigned only when work returns normally; if work throws, it keeps what
  // PrepareOut left.
  return Safe([&] { *result = work(); });
}

HRESULT CTarvex_class::New(TRANSACTION_TYPES enTransactionType, VARIANT_BOOL* bResult) {
  return Result(bResult, [&] {
    const bool made = package_->New();
    // The transaction type is set whether New returned true or false.
    package_->SetDocTransactType(CTarvexCodeTool::TransactTypeFromCom(enTransactionType));
    return ToVariantBool(made);
  });
}

HRESULT CTarvex_class::Open(BSTR wsFilename, VARIANT_BOOL* bResult) {
  // A file name with a character that has no cp1251 form raises before Open is called, so no other
  // file gets opened.
  return Result(bResult, [&] { return ToVariantBool(package_->Open(BstrToAnsiName(wsFilename))); });
}

HRESULT CTarvex_class::Close(VARIANT_BOOL* bResult) {
  return Result(bResult, [&] { return ToVariantBool(package_->Close()); });
}

HRESULT CTarvex_class::Save(BSTR wsFilename, VARIANT_BOOL* bResult) {
  return Result(bResult,
                [&] { return ToVariantBool(package_->SaveAs(BstrToAnsiName(wsFilename))); });
}

HRESULT CTarvex_class::Encrypt(ITarvexKey* pKey, VARIANT_BOOL* bResult) {
  return Result(bResult, [&] {
    // The temporary from TemporaryKey lasts to the end of the full expression, which covers the
    // Encrypt call.
    return ToVariantBool(package_->Encrypt(CTarvexIntfTool::TemporaryKey(pKey).get()));
  });
}

HRESULT CTarvex_class::Decrypt(VARIANT_BOOL* bResult) {
  return Result(bResult, [&] { return ToVariantBool(package_->Decrypt()); });
}

HRESULT CTarvex_class::AddFile(BSTR, BSTR wsDocTypeCode, BSTR wsContentType, BSTR wsFilename,
                               BSTR wsContent, ITarvexFile** pResult) {
  return Result(pResult, [&] {
    // A name refused adds no document.
    const std::string name = BstrToAnsiName(wsFilename);
    // The new document is the last one, at index GetFileCount() - 1; both the return value and the
    // cleanup below depend on that.
    CTarvexDocument* document = package_->AddFile();
    try {
      // The type code is looked up within the flow kind of the document's configuration, and only
      // the resulting number is stored.
      const rTarvexDocType& type =
          CTarvexTool::DocTypeByCode(document->Config().FlowKind(), BstrToAnsi(wsDocTypeCode));
      document->SetDocType(type.number);
      document->SetContentType(BstrToAnsiName(wsContentType));
      document->SetOriginalFilename(name);
      // Refused before it is converted: a content too large costs no copy.
      document->CheckContentSize(SysStringLen(wsContent));
      document->SetContent(BstrToAnsi(wsContent));
      // The names are checked once the new document has its original file name, so a clash is
      // caught here and removes the document.
      package_->CheckFileNames();
      // release hands the single reference to the caller's out-parameter.
      return CTarvexIntfTool::DocumentToIntf(document, package_->GetFileCount() - 1, package_)
          .release();
    } catch (...) {
      // A document that did not get its type and content would be saved
      // broken: it goes again with the failure.
      package_->DeleteFile(package_->GetFileCount() - 1);
      // Rethrowing lets Safe report the failure, and the out-parameter stays null.
      throw;
    }
  });
}

HRESULT CTarvex_class::GetFileCount(int32_t* iResult) {
  return Result(iResult, [&] { return package_->GetFileCount(); });
}

HRESULT CTarvex_class::GetFile(int32_t iIndex, ITarvexFile** pResult) {
  return Result(pResult, [&] {
    // The object gets iIndex as its starting place together with the shared package.
    return CTarvexIntfTool::DocumentToIntf(package_->GetFile(iIndex), iIndex, package_).release();
  });
}

HRESULT CTarvex_class::IsOpened(VARIANT_BOOL* bResult) {
  return Result(bResult, [&] { return ToVariantBool(package_->IsOpened()); });
}

HRESULT CTarvex_class::SignFile(BSTR wsFilename, ITarvexKey* pKey, VARIANT_BOOL* bResult) {
  return Result(bResult, [&] {
    const std::unique_ptr<CTarvexKey> key = CTarvexIntfTool::TemporaryKey(pKey);
    return ToVariantBool(package_->SignFile(BstrToAnsiName(wsFilename), key.get()));
  });
}

HRESULT CTarvex_class::ReSignFile(BSTR wsFilename, ITarvexKey* pKey, VARIANT_BOOL* bResult) {
  return Result(bResult, [&] {
    const std::unique_ptr<CTarvexKey> key = CTarvexIntfTool::TemporaryKey(pKey);
    return ToVariantBool(package_->ReSignFile(BstrToAnsiName(wsFilename), key.get()));
  });
}

HRESULT CTarvex_class::GetFileSignatureCount(int32_t iIndex, int32_t* iResult) {
  return Result(iResult, [&] { return package_->GetFileSignatureCount(iIndex); });
}

HRESULT CTarvex_class::GetFileSignature(int32_t iFileIndex, int32_t iSignIndex,
                                        ITarvexSignature** pResult) {
  return Result(pResult, [&] {
    return CTarvexIntfTool::SignatureToIntf(package_->GetFileSignature(iFileIndex, iSignIndex),
                                            iFileIndex, package_)
        .release();
  });
}

HRESULT CTarvex_class::GetFileResignCount(int32_t iFileIndex, int32_t iSignIndex,
                                          int32_t* iResult) {
  return Result(iResult, [&] { return package_->GetFileResignCount(iFileIndex, iSignIndex); });
}

HRESULT CTarvex_class::GetFileResign(int32_t iFileIndex, int32_t iSignIndex, int32_t iResignIndex,
                                     ITarvexSignature** pResult) {
  return Result(pResult, [&] {
    return CTarvexIntfTool::SignatureToIntf(
               package_->GetFileResign(iFileIndex, iSignIndex, iResignIndex), iFileIndex, package_)
        .release();
  });
}

HRESULT CTarvex_class::get_IsEncrypted(VARIANT_BOOL* Value) {
  if (!PrepareOut(Value)) return E_POINTER;
  *Value = VARIANT_FALSE;
  return Safe([&] {
    const int count = package_->GetFileCount();
    for (int index = 0; index < count; ++index) {
      // The scan stops at the first encrypted file, so one such file is enough for true.
      if (package_->GetFile(index)->IsEncrypted()) {
        *Value = VARIANT_TRUE;
        return;
      }
    }
  });
}

HRESULT CTarvex_class::get_SenderType(SIGN_ROLE_TYPES* Value) {
  return Result(Value,
                [&] { return CTarvexCodeTool::SubjectTypeToCom(package_->GetSenderType()); });
}

HRESULT CTarvex_class::put_SenderType(SIGN_ROLE_TYPES Value) {
  return Safe([&] {
    // The converted subject type is narrowed to the byte that SetSenderType takes.
    package_->SetSenderType(static_cast<uint8_t>(CTarvexCodeTool::SubjectTypeFromCom(Value)));
  });
}

HRESULT CTarvex_class::get_SenderIdentifier(BSTR* Value) {
  return Result(Value, [&] { return AnsiToBstr(package_->GetSenderIdentifier()); });
}

HRESULT CTarvex_class::put_SenderIdentifier(BSTR Value) {
  // Identifiers use BstrToAnsiName, so a value that cp1251 cannot hold is refused rather than
  // stored altered.
  return Safe([&] { package_->SetSenderIdentifier(BstrToAnsiName(Value)); });
}

HRESULT CTarvex_class::get_ReceiverType(SIGN_ROLE_TYPES* Value) {
  return Result(Value,
                [&] { return CTarvexCodeTool::SubjectTypeToCom(package_->GetReceiverType()); });
}

HRESULT CTarvex_class::put_ReceiverType(SIGN_ROLE_TYPES Value) {
  return Safe([&] {
    // The same narrowing to a byte as for the sender.
    package_->SetReceiverType(static_cast<uint8_t>(CTarvexCodeTool::SubjectTypeFromCom(Value)));
  });
}

HRESULT CTarvex_class::get_ReceiverIdentifier(BSTR* Value) {
  return Result(Value, [&] { return AnsiToBstr(package_->GetReceiverIdentifier()); });
}

HRESULT CTarvex_class::put_ReceiverIdentifier(BSTR Value) {
  return Safe([&] { package_->SetReceiverIdentifier(BstrToAnsiName(Value)); });
}

HRESULT CTarvex_class::get_DocTransactType(TRANSACTION_TYPES* Value) {
  return Result(Value,
                [&] { return CTarvexCodeTool::TransactTypeToCom(package_->GetDocTransactType()); });
}

HRESULT CTarvex_class::put_DocTransactType(TRANSACTION_TYPES Value) {
  return Safe([&] { package_->SetDocTransactType(CTarvexCodeTool::TransactTypeFromCom(Value)); });
}

HRESULT CTarvex_class::DeleteFile(int32_t iFileIndex, VARIANT_BOOL* bResult) {
  return Result(bResult, [&] { return ToVariantBool(package_->DeleteFile(iFileIndex)); });
}

HRESULT CTarvex_class::DeleteFileSignatures(int32_t iFileIndex, VARIANT_BOOL* bResult) {
  return Result(bResult, [&] { return ToVariantBool(package_->DeleteFileSignatures(iFileIndex)); });
}

HRESULT CTarvex_class::DeleteFileResignatures(int32_t iFileIndex, int32_t iSignIndex,
                                              VARIANT_BOOL* bResult) {
  return Result(bResult, [&] {
    return ToVariantBool(package_->DeleteFileResignatures(iFileIndex, iSignIndex));
  });
}

HRESULT CTarvex_class::EncryptByCertificate(BSTR wsCertBody, VARIANT_BOOL* bResult) {
  return Result(bResult, [&] {
    // A key holding only the certificate body is built on the stack and lives for the whole
    // Encrypt call.
    CTarvexKey key;
    key.SetCertificateBody(BstrToAnsi(wsCertBody));
    return ToVariantBool(package_->Encrypt(&key));
  });
}

HRESULT CTarvex_class::get_FlagUsageUserStorage(VARIANT_BOOL* Value) {
  // Unlike the other getters, this one and the setter below skip PrepareOut and Safe and return
  // S_OK directly.
  if (Value == nullptr) return E_POINTER;
  *Value = ToVariantBool(package_->UseUserStorage());
  return S_OK;
}

HRESULT CTarvex_class::put_FlagUsageUserStorage(VARIANT_BOOL Value) {
  // Any nonzero VARIANT_BOOL counts as true, not only VARIANT_TRUE.
  package_->SetUseUserStorage(Value != 0);
  return S_OK;
}

HRESULT CTarvex_class::DeleteFileSignature(int32_t iFileIndex, int32_t iSignIndex,
                                           VARIANT_BOOL* bResult) {
  return Result(bResult, [&] {
    return ToVariantBool(package_->DeleteFileSignature(iFileIndex, iSignIndex));
  });
}
