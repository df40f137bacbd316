#!/usr/bin/env python3
"""Rewrites the transport description of a package as another program
might write it, and zips the package again.

  rewrite_description.py PACKAGE TARGET STYLE [STRANGER]

STYLE is how the description is written again:

  apostrophes  UTF-8 with a byte-order mark and CR LF line ends, every
               attribute on a line of its own right after the element name,
               values in apostrophes, and a comment, a CDATA section holding
               markup and a processing instruction between any two elements;
  markup       code page 1251, attributes in reverse order with tabs and
               line feeds between them, and between any two elements a
               comment and an instruction that hold markup after a ">", and
               a CDATA section holding "]]" and ">";
  references   UTF-8 without a byte-order mark, LF line ends, two spaces
               between attributes, and every character above ASCII, every
               apostrophe and every "&" in a value written as a character
               reference;
  doctype      as markup, with a document type declaration whose internal
               subset declares what changes nothing an XML reader sees:
               elements, a notation, attributes without defaults, entities
               no text refers to, a comment and an instruction.

The rewritten text must parse to the same tree. With STRANGER, that element
text is put between the first document's signatures and the next document
as well. The other entries are copied as they are. Prints what an XML
reader (ElementTree) sees of the rewritten description: one line per
document, its original name, its content file name and its signature tree.
"""
import sys
import xml.etree.ElementTree as ET
import zipfile

DESCRIPTION = "packageDescription.xml"


class Style:
    def __init__(self, encoding, declaration, line, separator, order, between, quoted, bom=b"",
                 doctype=""):
        self.encoding, self.declaration, self.line = encoding, declaration, line
        self.separator, self.order, self.between = separator, order, between
        self.quoted, self.bom, self.doctype = quoted, bom, doctype


def apostrophes(value):
    value = value.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    if "'" not in value:
        return "'" + value + "'"
    return '"' + value.replace('"', "&quot;") + '"'


def double_quotes(value):
    value = value.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    return '"' + value.replace('"', "&quot;") + '"'


def references(value):
    def one(c):
        if ord(c) > 127 or c in "'&<>\"":
            return "&#%d;" % ord(c) if ord(c) % 2 else "&#x%X;" % ord(c)
        return c
    return "'" + "".join(one(c) for c in value) + "'"


MARKUP_BETWEEN = (
    "\r\n<!-- старая > <подпись имяФайла=\"old.p7s\" роль=\"заявитель\"/> -->\r\n"
    "<?обработка a > <документ/> ?>\r\n<![CDATA[ ]] > <подпись/> ]]>\r\n")

# {root} is the root element's name.
DOCTYPE = (
    "<!DOCTYPE {root} SYSTEM \"пакет[1].dtd\" [\r\n"
    "  <!ELEMENT {root} ANY>\r\n"
    "  <!-- <!ATTLIST документ зашифрован CDATA \"true\"> -->\r\n"
    "  <?обработка ]> ?>\r\n"
    "  <!ATTLIST документ примечание CDATA #IMPLIED кодДокумента CDATA #REQUIRED>\r\n"
    "  <!ENTITY подпись \"<подпись имяФайла='x.p7s' роль='заявитель'/>\">\r\n"
    "  <!ENTITY % внешняя SYSTEM \"x.ent\">\r\n"
    "  <!NOTATION pdf PUBLIC \"application/pdf\">\r\n"
    "]>\r\n")

STYLES = {
    "apostrophes": Style(
        "utf-8", '<?xml version="1.0" encoding="utf-8"?>', "\r\n", "\r\n", list,
        "\r\n<!-- написано иначе -->\r\n<![CDATA[<документ/><подпись/>]]>\r\n"
        "<?обработка x='1'?>\r\n", apostrophes, b"\xef\xbb\xbf"),
    "markup": Style(
        "cp1251", '<?xml version="1.0" encoding="windows-1251"?>', "\r\n", "\t\n ",
        lambda items: list(reversed(list(items))), MARKUP_BETWEEN, double_quotes),
    "references": Style(
        "utf-8", '<?xml version="1.0" encoding="utf-8"?>', "\n", "  ", list,
        "\n<!--&#1;-->\n", references),
    "doctype": Style(
        "cp1251", '<?xml version="1.0" encoding="windows-1251"?>', "\r\n", "\t\n ",
        lambda items: list(reversed(list(items))), MARKUP_BETWEEN, double_quotes,
        doctype=DOCTYPE),
}


def written(element, style, extra):
    """The element's text; `extra` maps an element to text put at the end
    of its content."""
    text = "<" + element.tag
    for name, value in style.order(element.attrib.items()):
        text += style.separator + name + "=" + style.quoted(value)
    parts = [written(child, style, extra) for child in element]
    if element in extra:
        parts.append(extra[element])
    if not parts:
        return text + style.separator + "/>"
    return (text + ">" + style.between + style.between.join(parts) + style.between + "</" +
            element.tag + style.separator + ">")


def shape(element):
    return (element.tag, dict(element.attrib), [shape(child) for child in element])


def tree(element):
    """name:role [countersignatures] of the signatures below `element`."""
    items = []
    for signature in element.findall("подпись"):
        item = signature.get("имяФайла") + ":" + signature.get("роль")
        if signature.find("подпись") is not None:
            item += " [" + tree(signature) + "]"
        items.append(item)
    return " ".join(items)


def main(package, target, style_name, stranger=None):
    style = STYLES[style_name]
    with zipfile.ZipFile(package) as archive:
        entries = [(info, archive.read(info)) for info in archive.infolist()]
    original = ET.fromstring(dict((i.filename, d) for i, d in entries)[DESCRIPTION])
    extra = {original.find("документ"): stranger} if stranger else {}
    text = (style.declaration + style.line + style.doctype.format(root=original.tag) +
            "<!-- описание пакета -->" + style.line +
            written(original, style, extra) + style.line)
    data = style.bom + text.encode(style.encoding)
    seen = ET.fromstring(data)
    if not stranger:
        assert shape(seen) == shape(original)
    with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as archive:
        for info, content in entries:
            archive.writestr(info, data if info.filename == DESCRIPTION else content)
    for document in seen.findall("документ"):
        content = document.find("содержимое")
        print("%s|%s|%s" % (document.get("исходноеИмяФайла"),
                            "" if content is None else content.get("имяФайла"), tree(document)))


if __name__ == "__main__":
    main(*sys.argv[1:])
