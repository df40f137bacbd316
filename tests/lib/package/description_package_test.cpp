// A package whose description another program wrote, as Python writes it
// from the one the library saved: it opens with every document and
// signature, as an XML reader sees them, or not at all.
#include <gtest/gtest.h>

#include <string>

#include "lib/package/role_words.h"
#include "lib/package/tarvex_doc.h"
#include "lib/package/tarvex_document.h"
#include "lib/package/tarvex_signature.h"
#include "lib/package/xml_gpr_document.h"
#include "lib/package/xml_gpr_package.h"
#include "lib/package/xml_gpr_signature.h"
#include "platform/kernel/codepage.h"
#include "tests/lib/package/package_test_support.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_dir.h"

namespace {

class RewrittenDescriptionTest : public PackageTest {
 protected:
  std::string Out(const std::string& name) const { return out_.File(name); }

  // Two documents: the statement with a signature, its countersignature
  // and that one's countersignature; the payment with two signatures. Eight
  // files with the description.
  void MakePackage(const std::string& file) {
    CTarvexDoc package;
    ASSERT_TRUE(package.New());
    package.SetDocTransactType(1);
    package.SetSenderType(5);
    package.SetSenderIdentifier("7701");
    package.SetReceiverType(2);
    package.SetReceiverIdentifier("0046");
    CTarvexDocument* statement = package.AddFile();
    statement->SetDocType(1);
    statement->SetContentType("xml");
    statement->SetOriginalFilename("заявление \"А&Б\".xml");
    statement->SetContent("<Заявление/>");
    CTarvexDocument* payment = package.AddFile();
    payment->SetDocType(4);
    payment->SetContentType("pdf");
    payment->SetOriginalFilename("C:\\Мои документы\\платёж  д'Арк.pdf");
    payment->SetContent("%PDF-1.4 платёж");
    auto signer = KeyOf("signer", 5);
    auto signer2 = KeyOf("signer2", 5);
    ASSERT_TRUE(package.SignFile("заявление \"А&Б\".xml", signer.get()));
    ASSERT_TRUE(package.ReSignFile("заявление \"А&Б\".xml", signer2.get()));
    package.GetFileResign(0, 0, 0)->Resign(signer.get());
    ASSERT_TRUE(package.SignFile("платёж  д'Арк.pdf", signer.get()));
    ASSERT_TRUE(package.SignFile("платёж  д'Арк.pdf", signer2.get()));
    ASSERT_TRUE(package.SaveAs(file));
  }

  // The package rewritten by the peer in `style`; what the peer's XML
  // reader sees of the documents.
  std::string Rewrite(const std::string& package, const std::string& target,
                      const std::string& style, const std::string& stranger = "") const {
    // Appended piece by piece: GCC 12 at -O3 sees an overlap in " " + text.
    std::string command = "python3 '" TARVEX_TEST_DIR "/rewrite_description.py'";
    for (const std::string* argument : {&package, &target, &style, &stranger}) {
      if (argument->empty()) continue;
      command += ' ';
      command += Quoted(*argument);
    }
    const CommandResult result = RunCommand(command + " 2>&1");
    EXPECT_EQ(0, result.status) << result.output;
    return result.output;
  }

  TempDir out_;
};

// "name:role [countersignatures]" of a signature tree, as the peer prints it.
std::string Tree(CXMLGprExtSignatureCollection& signatures) {
  std::string text;
  for (int i = 0; i < signatures.Count(); ++i) {
    CXMLGprExtSignature* signature = signatures.Item(i);
    if (i > 0) text += ' ';
    text += signature->FileName() + ":" + SignRoleToText(signature->Role());
    if (signature->Resigns().Count() > 0) text += " [" + Tree(signature->Resigns()) + "]";
  }
  return text;
}

// What the package opened holds, in the peer's lines, in UTF-8 as it prints
// them.
std::string Seen(const CTarvexDoc& package) {
  std::string lines;
  for (int i = 0; i < package.GetFileCount(); ++i) {
    CXMLGprExtDocument* node = package.GetFile(i)->Node();
    lines +=
        node->OriginalFileName() + "|" + node->FileName() + "|" + Tree(node->Signatures()) + "\n";
  }
  return AnsiToUtf8(lines);
}

}  // namespace

// Whitespace, quotes, attribute order, comments and instructions holding
// markup, CDATA, a byte-order mark, references and a document type
// declaration that declares nothing a reader applies: the package opens with
// what an XML reader sees, checks, and saves every file again.
TEST_F(RewrittenDescriptionTest, OpensWithWhatAnXmlReaderSeesAndSavesAllItsFiles) {
  MakePackage(Out("package.zip"));
  CTarvexDoc made;
  ASSERT_TRUE(made.Open(Out("package.zip")));
  const std::string expected = Seen(made);
  TrustChain(kUser);
  for (const std::string style : {"apostrophes", "markup", "references", "doctype"}) {
    EXPECT_EQ(expected, Rewrite(Out("package.zip"), Out("rewritten.zip"), style)) << style;

    CTarvexDoc read;
    ASSERT_EQ("no error", ErrorOf([&] { read.Open(Out("rewritten.zip")); })) << style;
    EXPECT_EQ(expected, Seen(read)) << style;
    EXPECT_EQ("<Заявление/>", read.GetFile(0)->Content());
    EXPECT_EQ("%PDF-1.4 платёж", read.GetFile(1)->Content());
    read.GetFile(0)->CheckSign(false, true);
    read.GetFile(1)->CheckSign(false, true);

    // Saved again, the package holds every file its description names, and
    // every signature verifies with openssl.
    ASSERT_TRUE(read.SaveAs(Out("saved.zip")));
    const std::string folder = out_.File("peer-" + style);
    ASSERT_EQ(0, RunCommand("mkdir " + Quoted(folder)).status);
    std::string command = "python3 '" TARVEX_TEST_DIR "/check_package.py'";
    for (const std::string& argument : {Out("saved.zip"), folder, File("chain.pem")}) {
      command += ' ';
      command += Quoted(argument);
    }
    const CommandResult checked = RunCommand(command + " 2>&1");
    EXPECT_EQ(0, checked.status) << checked.output;
  }
}

TEST_F(RewrittenDescriptionTest, AnElementThatCutsARunShortRefusesThePackage) {
  MakePackage(Out("package.zip"));
  Rewrite(Out("package.zip"), Out("stranger.zip"), "apostrophes", "<mark n=\"1\"/>");
  CTarvexDoc read;
  EXPECT_EQ("Не найден ожидаемый узел [подпись] (вместо найденного <mark n=\"1\"/>)",
            ErrorOf([&] { read.Open(Out("stranger.zip")); }));
  EXPECT_FALSE(read.IsOpened());
}
