/*
 * Checks CXMLTextReader through its public calls. It reads attribute values of the current tag as
 * XML reads them. It refuses malformed tags, bad references and characters the code page lacks,
 * each with an exact message. It moves between tags with ReadElement, FindElement, SkipToTag and
 * NextTagOrEnd. It converts from UTF-8 only when the first line asks for it. Most tests put text
 * into the Reader helper, which already stands on the first tag. ErrorOf turns whatever a call
 * throws into its message text, and gives "no error" when the call throws nothing.
 */
#include "lib/xml/xml_text_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib/foundation/exception.h"
#include "platform/kernel/codepage.h"
#include "tests/support/debug_capture.h"
#include "tests/support/error_of.h"

namespace {

// The reader on `text`, moved to its first tag.
struct Reader {
  // SkipToTag comes after SetXML, so every test starts on a tag whatever text comes before it.
  explicit Reader(const std::string& text) {
    reader.SetXML(text);
    reader.SkipToTag();
  }
  CXMLTextReader reader;
};

}  // namespace

TEST(XMLTextReader, ReadsAttributeValuesOfTheCurrentTag) {
  Reader r(
      "<a x=\"1\" y='2' z=\"&lt;&amp;&gt;\" q=\"&quot;&apos;&#38;\" d=\"a  b\" "
      "s=\"a\r\nb\" e=\"\" v=\"&amp;lt;&amp;quot;\" Name=\"N\" ax=\"-\"/>");
  struct Case {
    std::string name;
    std::string value;
  };
  // Names match exactly and in full. "name" misses "Name", "a" misses "ax", and "w" is absent, so
  // all three read as "". A value keeps its double blanks ("a  b"), while CR LF becomes one space.
  // References are decoded once, so "&amp;lt;" reads as "&lt;".
  const std::vector<Case> cases = {
      {"x", "1"}, {"y", "2"},          {"z", "<&>"}, {"q", "\"'&"}, {"d", "a  b"}, {"s", "a b"},
      {"e", ""},  {"v", "&lt;&quot;"}, {"w", ""},    {"name", ""},  {"Name", "N"}, {"a", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(r.reader.ReadAttribute(c.name), c.value) << c.name;
}

// As XML reads a value: its blanks, the five entities and the character
// references of characters the code page has. A "&" that begins no
// reference stays as it is.
TEST(XMLTextReader, ValuesAreReadAsXmlReadsThem) {
  // Each line break becomes one space, so "\r\n" gives one space and "\n\r" gives two. Decimal and
  // hex references give code-page bytes: "&#xA0;" comes back as the byte 0xA0 and "&#8470;" as
  // "№". An "&" with no ";" after its name, as in "&amp b", is kept as written.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\tb\nc\rd\r\ne\n\rf", "a b c d e  f"},
      {"a  b ", "a  b "},
      {"O&apos;Brien.pdf", "O'Brien.pdf"},
      {"O&#39;Brien &#x27;", "O'Brien '"},
      {"&#1040;&#x410;&#x0451;&#xA0;&#8470;", "ААё\xA0№"},
      {"&#9;&#10;&#13;&#x20;", "\t\n\r "},
      {"&amp;lt;&#38;gt;&#x26;#38;", "&lt;&gt;&#38;"},
      {"A&B.pdf", "A&B.pdf"},
      {"a & b, a &amp b &", "a & b, a &amp b &"},
  };
  for (const auto& [written, read] : cases) {
    Reader r("<a v=\"" + written + "\"/>");
    EXPECT_EQ(r.reader.ReadAttribute("v"), read) << written;
  }
}

// A reference XML cannot read, or one to a character the code page lacks,
// is refused by name, never read as it is written.
TEST(XMLTextReader, ReferencesThatNameNoCharacterOfTheCodePageAreRefused) {
  const auto bad = [](const std::string& value, const std::string& reference) {
    return "Значение [" + value + "] атрибута [v] содержит неверную ссылку на символ [" +
           reference + "]";
  };
  // An uppercase "X" is no hex marker. A reference with no digits is refused, and so is one with
  // no ";", shown up to the end of the value ("&#12 a"). Zero, surrogates, U+FFFE and codes above
  // U+10FFFF are refused too, and entity names are case-sensitive ("&Amp;"). A valid reference
  // whose character the code page lacks gets a different message. That message shows every such
  // character as <U+...> and names the first one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a&#X27;", bad("a&#X27;", "&#X27;")},
      {"&#xZZ;", bad("&#xZZ;", "&#xZZ;")},
      {"&#12 a", bad("&#12 a", "&#12 a")},
      {"&#;", bad("&#;", "&#;")},
      {"&#x;", bad("&#x;", "&#x;")},
      {"&#0;", bad("&#0;", "&#0;")},
      {"&#xD800;", bad("&#xD800;", "&#xD800;")},
      {"&#xDCE9;", bad("&#xDCE9;", "&#xDCE9;")},
      {"&#xFFFE;", bad("&#xFFFE;", "&#xFFFE;")},
      {"&#1114112;", bad("&#1114112;", "&#1114112;")},
      {"a&foo;b",
       "Значение [a&foo;b] атрибута [v] содержит ссылку на неизвестную сущность [&foo;]"},
      {"&Amp;", "Значение [&Amp;] атрибута [v] содержит ссылку на неизвестную сущность [&Amp;]"},
      {"r&#233;sum&#xE9; &#x5408;.pdf",
       "Имя [r<U+00E9>sum<U+00E9> <U+5408>.pdf] нельзя сохранить в кодировке Windows-1251: "
       "символ [U+00E9]"},
      {"&#x1F600;",
       "Имя [<U+01F600>] нельзя сохранить в кодировке Windows-1251: символ [U+01F600]"},
  };
  for (const auto& [written, error] : cases) {
    Reader r("<a v=\"" + written + "\"/>");
    EXPECT_EQ(ErrorOf([&] { r.reader.ReadAttribute("v"); }), error) << written;
  }
}

TEST(XMLTextReader, AttributesArePairsWhateverBlanksSeparateThem) {
  // The pairs of a tag written over several lines lose their CR LF when the
  // tag's text is normalised: a pair may then touch the one before it.
  Reader r("<a\tt=\"1\"\nl=\"2\" b = \"3\" c= \"4\" d =\"5\" e=\"6\"\r\nf='7'/>");
  // Tab, LF, CR LF, and blanks on either side of "=" all separate or join pairs the same way.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"t", "1"}, {"l", "2"}, {"b", "3"}, {"c", "4"}, {"d", "5"}, {"e", "6"}, {"f", "7"}};
  for (const auto& [name, value] : cases) EXPECT_EQ(r.reader.ReadAttribute(name), value) << name;
}

TEST(XMLTextReader, TextLikeAnAttributeInsideAValueIsNotOne) {
  // The tag is split into quoted pairs first. So the x="1" inside v's quotes is part of v, and z,
  // which only appears inside w's value, reads as "".
  Reader r("<a v=' x=\"1\" ' x=\"2\" w=\"y=&quot;3&quot; z=\" y='4'/>");
  EXPECT_EQ(r.reader.ReadAttribute("x"), "2");
  EXPECT_EQ(r.reader.ReadAttribute("v"), " x=\"1\" ");
  EXPECT_EQ(r.reader.ReadAttribute("y"), "4");
  EXPECT_EQ(r.reader.ReadAttribute("w"), "y=\"3\" z=");
  EXPECT_EQ(r.reader.ReadAttribute("z"), "");
}

TEST(XMLTextReader, TagThatIsNoRunOfPairsIsRefused) {
  const std::string long_value(100, 'x');
  // A long tag is quoted in the message cut short with "...". Here that is "<a x=\"" plus 58
  // characters of the value, 64 in all.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<a x=\"1/>", "Не закрыта кавычка значения атрибута [x]: <a x=\"1/>"},
      {"<a x='1\" y=\"2\"/>", "Не закрыта кавычка значения атрибута [x]: <a x='1\" y=\"2\"/>"},
      {"<a x=1/>", "У атрибута [x] нет значения в кавычках: <a x=1/>"},
      {"<a x y=\"1\">", "У атрибута [x] нет значения в кавычках: <a x y=\"1\">"},
      {"<a x=\"1\" =\"2\">", "Неверная запись атрибутов в теге: <a x=\"1\" =\"2\">"},
      {"<a x=\"1\" x='2'/>", "Атрибут [x] указан в теге дважды: <a x=\"1\" x='2'/>"},
      {"<a x=\"" + long_value + "/>",
       "Не закрыта кавычка значения атрибута [x]: <a x=\"" + long_value.substr(0, 58) + "..."},
  };
  // The whole tag is checked whichever name is asked for. So the absent "b" and the boolean read
  // of "x" fail with the same message.
  for (const auto& [text, message] : cases) {
    Reader r(text);
    // Whichever attribute is asked for: the tag as a whole is refused.
    EXPECT_EQ(ErrorOf([&] { r.reader.ReadAttribute("b"); }), message) << text;
    EXPECT_EQ(ErrorOf([&] { r.reader.ReadBoolAttribute("x"); }), message) << text;
  }
}

TEST(XMLTextReader, AttributesAreThoseOfTheCurrentTag) {
  Reader r("<a x=\"1\"/>");
  EXPECT_EQ(r.reader.ReadAttribute("x"), "1");
  // SetXML replaces the document that was read before. ReadElement("a") then moves to each next
  // tag, and the third tag has no x, so it reads as "".
  r.reader.SetXML("<a x=\"2\"/><a x=\"3\"/><a y=\"4\"/>");
  r.reader.SkipToTag();
  for (const char* value : {"2", "3", ""}) {
    EXPECT_EQ(r.reader.ReadAttribute("x"), value);
    r.reader.ReadElement("a");
  }
}

TEST(XMLTextReader, ReadBoolAttribute) {
  // Only "true" in any case and "1" count as true. "truE1", "yes", "0" and an absent attribute all
  // read false.
  Reader r("<a t1=\"TRUE\" t2=\"true\" t3=\"1\" t4=\"True\" f1=\"yes\" f2=\"0\" f3=\"truE1\"/>");
  for (const char* name : {"t1", "t2", "t3", "t4"}) EXPECT_TRUE(r.reader.ReadBoolAttribute(name));
  for (const char* name : {"f1", "f2", "f3", "absent"}) {
    EXPECT_FALSE(r.reader.ReadBoolAttribute(name)) << name;
  }
}

TEST(XMLTextReader, CurrentElementNameAndIsElement) {
  struct Case {
    std::string text;
    std::string name;
  };
  // A name ends at a blank of any kind, at "/" or at ">". A "/" inside a quoted value does not end
  // the tag. An end tag, empty text or plain text gives the name "".
  const std::vector<Case> cases = {
      {"<a x=\"1\">", "a"},
      {"<a/>", "a"},
      {"<a>", "a"},
      {"<a x=\"1/2\"/>", "a"},
      {"<подпись>", "подпись"},
      {"</a>", ""},
      {"", ""},
      {"text", ""},
      {"<a\tx=\"1\"/>", "a"},
      {"<a\nx=\"1\">", "a"},
      {"<a\r\nx=\"1\">", "a"},
  };
  for (const Case& c : cases) {
    CXMLTextReader reader;
    reader.SetXML(c.text);
    EXPECT_EQ(reader.CurrentElementName(), c.name) << c.text;
    if (!c.name.empty()) {
      EXPECT_TRUE(reader.IsElement(c.name)) << c.text;
    }
  }
  // A tag that names another element inside a value is not that element.
  Reader r("<ab\tx=\"<a \" y=\"<a>\"/>");
  // IsElement compares the whole name, case included. A "<a" inside a value is never taken as a
  // tag.
  EXPECT_TRUE(r.reader.IsElement("ab"));
  EXPECT_FALSE(r.reader.IsElement("a"));
  EXPECT_FALSE(r.reader.IsElement("AB"));
}

TEST(XMLTextReader, ReadElementChecksTheNameAndMovesToTheNextTag) {
  // The declaration, comment, text, stray "</x>", processing instruction and CDATA holding "<c>"
  // are all passed over as tags are looked for.
  Reader r(
      "<?xml version=\"1.0\"?>\r\n<a>\r\n<!-- c -->text</x><?pi?><b y=\"1\"/><![CDATA[<c>]]></a>");
  DebugCapture debug;
  EXPECT_EQ(ErrorOf([&] { r.reader.ReadElement("b"); }),
            "Не найден ожидаемый узел [b] (вместо найденного <a>)");
  // The failed name check writes three debug lines before it throws.
  EXPECT_EQ(debug.Lines().size(), 3u);
  EXPECT_EQ(r.reader.CurrentElementName(), "a");  // stays where the check failed
  r.reader.ReadElement("a");
  EXPECT_EQ(r.reader.ReadAttribute("y"), "1");
  // An empty name is taken here although the current tag is b. After it only CDATA and "</a>" are
  // left, so the reader reaches the end and reports an empty current name.
  r.reader.ReadElement("");
  EXPECT_EQ(r.reader.CurrentElementName(), "");
  EXPECT_EQ(ErrorOf([&] { r.reader.ReadElement("c"); }),
            "Не найден ожидаемый узел [c] (вместо найденного )");
}

TEST(XMLTextReader, FindElementStaysOnTheCurrentOneAndFailsAtTheEnd) {
  // FindElement does not move when the current tag already has the name. So the second
  // FindElement("b") stays on n="1", and only ReadElement moves past it.
  Reader r("<a/><b n=\"1\"/><c/><b n=\"2\"/>");
  r.reader.FindElement("a");
  EXPECT_EQ(r.reader.CurrentElementName(), "a");
  r.reader.FindElement("b");
  r.reader.FindElement("b");
  EXPECT_EQ(r.reader.ReadAttribute("n"), "1");
  r.reader.ReadElement("b");
  r.reader.FindElement("b");
  EXPECT_EQ(r.reader.ReadAttribute("n"), "2");
  // Searching past the last tag fails and leaves the reader at the end.
  EXPECT_EQ(ErrorOf([&] { r.reader.FindElement("a"); }), "Элемент [a] не найден");
  EXPECT_EQ(r.reader.CurrentElementName(), "");
}

TEST(XMLTextReader, NextTagOrEndStopsOnEndTagsWhereSkipToTagPassesThem) {
  // The end tag has a blank before ">", and IsEndElement still matches its full name but not the
  // prefix "подп". The self-closing inner tag is empty, and the end tag is not.
  const std::string text = "<подпись a=\"1\">\r\n\t<подпись a=\"2\"/>\r\n</подпись >\r\n<x/>";
  Reader r(text);
  r.reader.NextTagOrEnd();
  EXPECT_TRUE(r.reader.IsEmptyElement());
  EXPECT_EQ(r.reader.ReadAttribute("a"), "2");
  r.reader.NextTagOrEnd();
  EXPECT_TRUE(r.reader.IsEndElement("подпись"));
  EXPECT_FALSE(r.reader.IsEndElement("подп"));
  EXPECT_FALSE(r.reader.IsEmptyElement());
  r.reader.NextTagOrEnd();
  EXPECT_EQ(r.reader.CurrentElementName(), "x");
  // Two more steps from x go past the end. There IsEndElement("") is false, since no end tag is
  // current.
  r.reader.NextTagOrEnd();
  r.reader.NextTagOrEnd();
  EXPECT_FALSE(r.reader.IsEndElement(""));

  // ReadElement goes on from tag to tag and passes the end tag, so two calls go from the outer
  // подпись through the inner one to x.
  Reader skip(text);
  skip.reader.ReadElement("подпись");
  skip.reader.ReadElement("подпись");
  EXPECT_EQ(skip.reader.CurrentElementName(), "x");
}

TEST(XMLTextReader, ConvertsFromUtf8WhenTheFirstLineSaysSoInLowerCase) {
  const std::string cyrillic = "Значение";
  const std::string utf8 = AnsiToUtf8(cyrillic);
  struct Case {
    std::string declaration;
    std::string line_end;
    bool converted;
  };
  // Only encoding="utf-8" in lower case and double quotes turns conversion on. A line ends only at
  // CR LF. So with bare LF the comment falls on the first line, and its encoding="utf-8" turns
  // conversion on.
  const std::vector<Case> cases = {
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", "\r\n", true},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "\r\n", false},
      {"<?xml version=\"1.0\" encoding='utf-8'?>", "\r\n", false},
      {"<?xml version=\"1.0\"?>", "\r\n<!-- encoding=\"utf-8\" -->\r\n", false},
      {"<?xml version=\"1.0\"?>", "\n<!-- encoding=\"utf-8\" -->\n", true},
  };
  for (const Case& c : cases) {
    Reader r(c.declaration + c.line_end + "<a v=\"" + utf8 + "\"/>");
    r.reader.FindElement("a");
    EXPECT_EQ(r.reader.ReadAttribute("v"), c.converted ? cyrillic : utf8) << c.declaration;
  }
}

// A UTF-8 value that the code page cannot hold is refused, naming the value
// and the first character or byte it lacks, as every such name is; what
// the code page cannot hold elsewhere (a comment, an unread value, an
// element of another name) is not read and refuses nothing.
TEST(XMLTextReader, Utf8ValuesOutsideTheCodePageAreRefusedByName) {
  const std::string resume = "r\xC3\xA9sum\xC3\xA9 \xE5\x90\x88\xE5\x90\x8C.pdf";
  const std::string act = AnsiToUtf8("акт") + "\xFF.pdf";
  const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!-- " + resume + act +
                           " -->\r\n<\xE5\x90\x88 v=\"" + resume + "\"/><a v=\"" + resume +
                           "\" w=\"" + act +
                           "\" e=\"\xF0\x9F\x98\x80\" s=\"a\xC0\xAF\" c=\"\x80\" " +
                           "m=\"&#xDCD0;&#xDCB0;\" ok=\"" + AnsiToUtf8("Значение") + "\"/>";
  const auto no_form = [](const std::string& shown, const std::string& first) {
    return "Имя [" + shown + "] нельзя сохранить в кодировке Windows-1251: " + first;
  };
  const auto not_utf8 = [](const std::string& byte) {
    return "байт [" + byte + "] не является частью символа UTF-8";
  };
  // Characters the code page lacks show as <U+...> and bytes that are not UTF-8 as <0xNN>. Each
  // message names the first problem in the value. FindElement passed the element with the
  // non-code-page name without reading it. The comment, which also holds such text, raised
  // nothing.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"v", no_form("r<U+00E9>sum<U+00E9> <U+5408><U+540C>.pdf", "символ [U+00E9]")},
      {"w", no_form("акт<0xFF>.pdf", not_utf8("0xFF"))},
      {"e", no_form("<U+01F600>", "символ [U+01F600]")},
      {"s", no_form("a<0xC0><0xAF>", not_utf8("0xC0"))},
      {"c", no_form("<0x80>", not_utf8("0x80"))},
      // Marks the document wrote itself name no character, whatever their
      // bytes form.
      {"m",
       "Значение [&#xDCD0;&#xDCB0;] атрибута [m] содержит неверную ссылку на символ "
       "[&#xDCD0;]"},
      {"ok", "no error"},
  };
  Reader r(text);
  r.reader.FindElement("a");
  // Each attribute is read in its own ErrorOf, so a refusal leaves the reader on "a" for the next
  // name.
  for (const auto& [name, error] : cases) {
    EXPECT_EQ(ErrorOf([&] { r.reader.ReadAttribute(name); }), error) << name;
  }
  EXPECT_EQ(r.reader.ReadAttribute("ok"), "Значение");
}

TEST(XMLTextReader, FailedSetXMLLeavesTheReaderWhereItWas) {
  Reader r("<a/><b v=\"1\"/>");
  r.reader.ReadElement("a");
  // The unclosed tag makes SetXML throw. The earlier document and position stay in place, so b's
  // value can still be read.
  EXPECT_EQ(ErrorOf([&] { r.reader.SetXML("<x"); }), "Тег не закрыт до конца документа: [<x]");
  EXPECT_EQ(r.reader.ReadAttribute("v"), "1");
}

// Clear leaves no tags, just like a new reader: the current name is "" and any search fails.
TEST(XMLTextReader, ClearedOrFreshReaderStandsAtTheEnd) {
  Reader r("<a/>");
  r.reader.Clear();
  EXPECT_EQ(r.reader.CurrentElementName(), "");
  EXPECT_EQ(ErrorOf([&] { r.reader.FindElement("a"); }), "Элемент [a] не найден");
  CXMLTextReader fresh;
  // At the end an empty expected name passes, and any other name fails with nothing shown after
  // "найденного".
  fresh.ReadElement("");
  EXPECT_EQ(ErrorOf([&] { fresh.ReadElement("a"); }),
            "Не найден ожидаемый узел [a] (вместо найденного )");
}

TEST(XMLTextReader, TagErrorsOfTheTokenizerReachTheCaller) {
  // A value of kWindowSize bytes makes b's tag longer than the tokenizer can hold. Moving off "a"
  // onto it raises the tokenizer's own error.
  Reader r("<a/>\r\n<b x=\"" + std::string(TXMLTokenizer::kWindowSize, 'x') + "\"/>");
  const std::string error = ErrorOf([&] { r.reader.ReadElement("a"); });
  EXPECT_TRUE(error.starts_with("Тег длиннее 1048575 байт не может быть прочитан: [<b x=\"xxx"))
      << error;
  // After that error b cannot be found, so the reader no longer stands before it.
  EXPECT_EQ(ErrorOf([&] { r.reader.FindElement("b"); }), "Элемент [b] не найден");
}
