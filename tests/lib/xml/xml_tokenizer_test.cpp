#include "lib/xml/xml_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lib/foundation/exception.h"
#include "lib/xml/xml_attribute_value.h"

namespace {

using Token = std::pair<XMLToken, std::string>;
constexpr size_t kWindow = TXMLTokenizer::kWindowSize;

// Every token up to the end of the input, or the message the tokenizer
// raised as a last token of kind End.
std::vector<Token> Tokens(const std::string& document) {
  CMemoryStream stream(document);
  std::vector<Token> tokens;
  try {
    TXMLTokenizer tokenizer(stream);
    // Far more steps than any input here has tokens: a tokenizer that stops
    // making progress ends the test instead of hanging it.
    for (size_t guard = 0; guard < 2 * document.size() + 2; ++guard) {
      if (tokenizer.TokenKind() == XMLToken::End) {
        EXPECT_EQ(tokenizer.TokenString(), "");
        EXPECT_EQ(tokenizer.NextToken(), XMLToken::End);
        return tokens;
      }
      tokens.emplace_back(tokenizer.TokenKind(), tokenizer.TokenString());
      tokenizer.NextToken();
    }
    ADD_FAILURE() << "no end of input";
  } catch (const Exception& e) {
    tokens.emplace_back(XMLToken::End, e.Message());
  }
  return tokens;
}

// The tags of the tokens, in order.
std::vector<std::string> Tags(const std::vector<Token>& tokens) {
  std::vector<std::string> tags;
  for (const auto& [kind, text] : tokens) {
    if (kind != XMLToken::Text) tags.push_back(text);
  }
  return tags;
}

// A document and the tags it is cut into, a message the tokenizer raised
// last.
struct TagsCase {
  std::string document;
  std::vector<std::string> tags;
};

void ExpectTags(const std::vector<TagsCase>& cases) {
  for (const TagsCase& c : cases) EXPECT_EQ(Tags(Tokens(c.document)), c.tags) << c.document;
}

}  // namespace

TEST(XMLTokenizer, CutsTagsAndTextRunsAndClassifiesThem) {
  const std::string document =
      "<?xml version=\"1.0\"?>\r\n<!-- a > b -->\r\n <a x=\"1\">text  and \t more \r\n</a><b/>"
      "<![CDATA[x>y]>]]><!DOCTYPE d><?pi x?></B ><?XML?><![cdata[>]]></><>";
  const std::vector<Token> expected = {
      {XMLToken::Declaration, "<?xml version=\"1.0\"?>"},
      {XMLToken::Comment, "<!-- a > b -->"},
      {XMLToken::StartTag, "<a x=\"1\">"},
      {XMLToken::Text, "text and \t more"},
      {XMLToken::EndTag, "</a>"},
      {XMLToken::EmptyTag, "<b/>"},
      {XMLToken::CData, "<![CDATA[x>y]>]]>"},
      {XMLToken::Declaration, "<!DOCTYPE d>"},
      {XMLToken::Declaration, "<?pi x?>"},
      {XMLToken::EndTag, "</B >"},
      {XMLToken::Declaration, "<?XML?>"},
      {XMLToken::CData, "<![cdata[>]]>"},
      {XMLToken::EmptyTag, "</>"},
      {XMLToken::StartTag, "<>"},
  };
  EXPECT_EQ(Tokens(document), expected);
  EXPECT_TRUE(Tokens("").empty());
  EXPECT_TRUE(Tokens(" \r\n\t ").empty());
}

TEST(XMLTokenizer, TokenStringDropsLineBreakPairsAndDoubleSpacesOutsideCDataAndValues) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      // In a tag, outside its values, a pair separates like a blank; the
      // values stay as written.
      {"<a\r\nb=\"1  2\">", "<a b=\"1  2\">"},
      {"<a\n\rb=\"x\">", "<a b=\"x\">"},
      {"<a b=\"1\r\n2\"\r\nc='3\n\r4'/>", "<a b=\"1\r\n2\" c='3\n\r4'/>"},
      {"<a x='\"'\r\ny=\"'\r\n'\"/>", "<a x='\"' y=\"'\r\n'\"/>"},
      {"<a  x=' \"  '  y=\"  '\"  />", "<a x=' \"  ' y=\"  '\" />"},
      {"</a\r\n>", "</a >"},
      {"<!-- a\r\nb -->", "<!-- ab -->"},
      {"<?pi a\r\nb?>", "<?pi ab?>"},
      {"a\r\nb", "ab"},
      {"<a\nb>", "<a\nb>"},
      {"<a\rb>", "<a\rb>"},
      {"<a \n\r\n b>", "<a \n b>"},
      {"<a     b>", "<a b>"},
      {"<![CDATA[a\r\n  b]]>", "<![CDATA[a\r\n  b]]>"},
  };
  for (const auto& [document, text] : cases) {
    const std::vector<Token> tokens = Tokens(document);
    ASSERT_EQ(tokens.size(), 1u) << document;
    EXPECT_EQ(tokens[0].second, text) << document;
  }
}

TEST(XMLTokenizer, ZeroByteEndsTheInput) {
  EXPECT_EQ(Tags(Tokens(std::string("<a/>\0<b/>", 9))), std::vector<std::string>{"<a/>"});
  EXPECT_EQ(Tags(Tokens(std::string("<a/>te\0xt<b/>", 13))), std::vector<std::string>{"<a/>"});
}

TEST(XMLTokenizer, RefusesATagItCannotReadWholeAndStandsAtTheEnd) {
  const std::string big(kWindow + 10, 'x');
  ExpectTags({
      {"<a/><b x=\"1\"", {"<a/>", "Тег не закрыт до конца документа: [<b x=\"1\"]"}},
      {"<a/><!-- x", {"<a/>", "Тег не закрыт до конца документа: [<!-- x]"}},
      {"<a/><![CDATA[ x>", {"<a/>", "Тег не закрыт до конца документа: [<![CDATA[ x>]"}},
      {std::string("<a/><b\0>", 8), {"<a/>", "Тег не закрыт до конца документа: [<b]"}},
      {"<a/><b x=\"" + big + "\"/><c/>",
       {"<a/>", "Тег длиннее 1048575 байт не может быть прочитан: [<b x=\"" + std::string(58, 'x') +
                    "...]"}},
  });
}

TEST(XMLTokenizer, TagsUpToTheWindowSizeAreReadWhole) {
  for (const size_t size : {kWindow - 1, kWindow}) {
    const std::string tag = "<b x=\"" + std::string(size - 9, 'y') + "\"/>";
    ASSERT_EQ(tag.size(), size);
    EXPECT_EQ(Tags(Tokens("<a>" + tag + "<c/>")), (std::vector<std::string>{"<a>", tag, "<c/>"}));
  }
}

// Documents longer than the window: every tag comes back exactly once and
// whole, wherever the window ends.
TEST(XMLTokenizer, ReadsLongDocumentsAcrossRefills) {
  struct Case {
    std::string name;
    std::string line_end;
    size_t size;
  };
  const std::vector<Case> cases = {
      {"CR LF", "\r\n", 3 << 20},
      {"LF", "\n", 3 << 20},
      {"no line feed", "", 2 << 20},
  };
  for (const Case& c : cases) {
    std::string document = "<root>" + c.line_end;
    std::vector<std::string> expected = {"<root>"};
    for (int i = 0; document.size() < c.size; ++i) {
      const std::string tag = "<e n=\"" + std::to_string(i) + "\" имя=\"Значение\"/>";
      document += "\t" + tag + c.line_end;
      expected.push_back(tag);
    }
    document += "</root>";
    expected.push_back("</root>");
    EXPECT_EQ(Tags(Tokens(document)), expected) << c.name;
  }
}

TEST(XMLTokenizer, TagCrossingTheEndOfTheWindowIsReadWhole) {
  const std::string tag = "<t a=\"1\"\r\n b=\"2  3\"/>";
  const std::string normalised = "<t a=\"1\" b=\"2  3\"/>";
  // The tag starts this many bytes before the end of the first window: from
  // ending on its last byte to starting on it, and right after it.
  for (const size_t before :
       {tag.size(), tag.size() - 1, size_t{10}, size_t{2}, size_t{1}, size_t{0}}) {
    const std::string head = "<r>\r\n";
    const std::string filler(kWindow - before - head.size(), 'f');
    const std::string document = head + filler + tag + "\r\n<z/>";
    ASSERT_EQ(document.find(tag), kWindow - before);
    EXPECT_EQ(Tags(Tokens(document)), (std::vector<std::string>{"<r>", normalised, "<z/>"}))
        << before;
  }
}

// A comment, an instruction or a CDATA section runs to its own end mark, as
// XML reads it: a ">" inside ends nothing, and markup inside is no markup.
TEST(XMLTokenizer, CommentsInstructionsAndCDataEndWhereXmlEndsThem) {
  ExpectTags({
      {"<!-- старая > <подпись имяФайла=\"a.p7s\"/> --><b/>",
       {"<!-- старая > <подпись имяФайла=\"a.p7s\"/> -->", "<b/>"}},
      {"<!-- a > <x/> -->", {"<!-- a > <x/> -->"}},
      // The mark may not overlap the opening.
      {"<!-->x--><b/>", {"<!-->x-->", "<b/>"}},
      {"<!---->--><b/>", {"<!---->", "<b/>"}},
      {"<?pi a>b <c/>?><b/>", {"<?pi a>b <c/>?>", "<b/>"}},
      {"<?>?><b/>", {"<?>?>", "<b/>"}},
      {"<![CDATA[a>b]]><b/>", {"<![CDATA[a>b]]>", "<b/>"}},
      {"<a/><!-- a > b", {"<a/>", "Тег не закрыт до конца документа: [<!-- a > b]"}},
      {"<a/><!-->", {"<a/>", "Тег не закрыт до конца документа: [<!-->]"}},
      {"<a/><?pi a>", {"<a/>", "Тег не закрыт до конца документа: [<?pi a>]"}},
  });
}

// A document type declaration is one token to the end of its subset; what
// it declares that XML readers apply to the document and this reader does
// not is refused, naming it, and what changes nothing is passed over.
TEST(XMLTokenizer, DocumentTypeDeclarationsArePassedOverUnlessTheyChangeTheDocument) {
  const std::string refused = "Объявления типа документа не допускаются: [";
  const std::string subset =
      "<!DOCTYPE a SYSTEM \"a[1]>.dtd\" [\n <!ELEMENT a ANY>\t<!-- <!ATTLIST a v CDATA 'x'> -->"
      "<?pi ]>?><!ATTLIST a v CDATA #IMPLIED w CDATA #REQUIRED><!ATTLIST b>"
      "<!ENTITY e \"<a v='1'/>\"><!ENTITY % p '<!ATTLIST a v CDATA \"x\">'>"
      "<!ENTITY f SYSTEM 'f.xml'><!NOTATION n PUBLIC 'x>y'>\n] >";
  ExpectTags({
      {"<!DOCTYPE a SYSTEM \"a.dtd\"><a/>", {"<!DOCTYPE a SYSTEM \"a.dtd\">", "<a/>"}},
      {subset + "<a v=\"&amp;\">&amp;&lt;&#60;</a>", {subset, "<a v=\"&amp;\">", "</a>"}},
      {"<!doctype a\r\n[]><a/>", {"<!doctype a[]>", "<a/>"}},
      // Default values: an XML reader adds them where the attribute is absent.
      {"<!DOCTYPE a [<!ATTLIST a v CDATA \"1\">]><a/>", {refused + "<!ATTLIST a v CDATA \"1\">]"}},
      {"<!DOCTYPE a [<!ATTLIST a w CDATA #IMPLIED v CDATA #FIXED '1'>]><a/>",
       {refused + "<!ATTLIST a w CDATA #IMPLIED v CDATA #FIXED '1'>]"}},
      // Another type: an XML reader folds the blanks of the value.
      {"<!DOCTYPE a [<!ATTLIST a v NMTOKEN #IMPLIED>]><a v=\" x  y \"/>",
       {refused + "<!ATTLIST a v NMTOKEN #IMPLIED>]"}},
      {"<!DOCTYPE a [<!ATTLIST a v (x|y) #IMPLIED>]><a/>",
       {refused + "<!ATTLIST a v (x|y) #IMPLIED>]"}},
      // A parameter entity may hold such declarations.
      {"<!DOCTYPE a [<!ENTITY % p '<!ATTLIST a v CDATA \"x\">'> %p; ]><a/>", {refused + "%p;]"}},
      {"<!DOCTYPE a [<!FOO>]><a/>", {refused + "<!FOO>]"}},
      {"<!DOCTYPE a [ x ]><a/>", {refused + "x]"}},
      {"<!DOCTYPE a [] x><a/>", {refused + "] x]"}},
      // Declarations stand only in the subset.
      {"<a/><!ATTLIST a v CDATA \"1\">", {"<a/>", refused + "<!ATTLIST a v CDATA \"1\">]"}},
      {"<!ENTITY e 'x'>", {refused + "<!ENTITY e 'x'>]"}},
      {"<!DOCTYPE a [<!ELEMENT a ANY>",
       {"Тег не закрыт до конца документа: [<!DOCTYPE a [<!ELEMENT a ANY>]"}},
  });
}

// An entity the subset declares may stand for markup: a reference to it in
// text is refused, even where the end of the window cuts it.
TEST(XMLTokenizer, ReferencesInTextToDeclaredEntitiesAreRefused) {
  const std::string doctype = "<!DOCTYPE a [<!ENTITY e '<b/>'>]>";
  const std::string message =
      "Ссылки на сущности из объявления типа документа не допускаются: [&e;]";
  ExpectTags({
      {doctype + "<a>x&e;</a>", {doctype, "<a>", message}},
      {doctype + "<a>&amp;e; &f; &e</a>", {doctype, "<a>", "</a>"}},
      {"<a>&e;</a>", {"<a>", "</a>"}},
  });
  for (const size_t cut : {size_t{1}, size_t{2}, size_t{3}}) {
    const std::string head = doctype + "<a>";
    const std::string text = std::string(kWindow - head.size() - cut, 'x') + "&e;</a>";
    EXPECT_EQ(Tags(Tokens(head + text)), (std::vector<std::string>{doctype, "<a>", message}))
        << cut;
  }
  // A name the code page lacks ("é") comes from UTF-8 marked with "&", which no
  // reference could match: its declaration is refused.
  const std::vector<Token> marked =
      Tokens(Utf8ToMarkedAnsi("<!DOCTYPE a [<!ENTITY \xC3\xA9 '<b/>'>]><a>&\xC3\xA9;</a>"));
  ASSERT_EQ(marked.size(), 1u);
  EXPECT_TRUE(marked[0].second.starts_with("Объявления типа документа не допускаются: [<!ENTITY &"))
      << marked[0].second;

  // Blanks or a tag at the end of the window end the reference.
  const std::string head = doctype + "<a>";
  for (const std::string& tail : {std::string("&e \n\n;"), std::string("&e<b/>;")}) {
    const std::string filler(kWindow - head.size() - 2, 'x');
    EXPECT_EQ(Tags(Tokens(head + filler + tail + "</a>")).back(), "</a>") << tail;
  }
}

// A comment, instruction or CDATA section may cross and exceed the window;
// the tail of its end mark's opening bytes ("]]", "--", "?") and ">" inside
// it, wherever a window ends among them, do not end it.
TEST(XMLTokenizer, SectionsMayCrossAndExceedTheWindow) {
  struct Kind {
    std::string open, piece, close;
    XMLToken kind;
  };
  const std::vector<Kind> kinds = {
      {"<![CDATA[", "x]]x>]", "]]>", XMLToken::CData},
      {"<!--", "x->x>-", "-->", XMLToken::Comment},
      {"<?pi ", "x?x>?", "?>", XMLToken::Declaration},
      // No ">" before the end mark: nothing else may end the section.
      {"<![CDATA[", "x]x", "]]>", XMLToken::CData},
      {"<!--", "x-x", "-->", XMLToken::Comment},
      {"<?pi ", "x?x", "?>", XMLToken::Declaration},
  };
  for (const Kind& k : kinds) {
    // The section starts right at the start, or shortly before the end of
    // the first window; one that fits the window comes back whole.
    for (const size_t start : {size_t{4}, kWindow - 100}) {
      for (const size_t length : {size_t{200}, kWindow - 20, kWindow + 7, 2 * kWindow}) {
        std::string body;
        while (body.size() < length) body += k.piece;
        const std::string section = k.open + body + k.close;
        const std::vector<Token> tokens =
            Tokens("<a/>" + std::string(start - 4, 't') + section + "<b/>");
        const std::vector<std::string> tags = Tags(tokens);
        ASSERT_EQ(tags.size(), 3u) << k.open << start << " " << length;
        EXPECT_EQ(tokens[tokens.size() - 2].first, k.kind) << k.open;
        if (section.size() <= kWindow) {
          EXPECT_EQ(tags[1], section) << k.open << start << " " << length;
        } else {
          EXPECT_TRUE(tags[1].ends_with(k.close)) << k.open;
        }
        EXPECT_EQ(tags[2], "<b/>") << k.open;
      }
    }
  }
}

TEST(XMLTokenizer, SectionEndMarkSplitByTheEndOfTheWindowIsFound) {
  for (const auto& [open, close] : std::vector<std::pair<std::string, std::string>>{
           {"<![CDATA[", "]]>"}, {"<!--", "-->"}, {"<?pi ", "?>"}}) {
    const std::string head = "<a/>" + open + " >";
    for (const size_t at : {kWindow - 3, kWindow - 2, kWindow - 1, kWindow}) {
      const std::string document = head + std::string(at - head.size(), 'x') + close + "<b/>";
      ASSERT_EQ(document.find(close), at);
      EXPECT_EQ(Tags(Tokens(document)).back(), "<b/>") << open << at;
    }
  }
}
