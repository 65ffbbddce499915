// check_resources: proves the icon, version and manifest resources of
// Halora.exe.
//
//   check_resources.exe <path to Halora.exe> <version>
//
// Opens the program as a resource image (nothing of it runs), reads the raw
// resources and compares them with the values written below and the
// project's version, as CMake has it (1 to 4 numbers, e.g. 1.0.0.0). Every
// failed check is printed; the exit code is 0 when all pass and 1 otherwise.
//
// The version resource is walked by hand, node by node, so that the order of
// the keys and the exact set of blocks are checked, not just that a lookup by
// name finds something.

#include <windows.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// ---- What the program must carry --------------------------------------------

constexpr WORD kRussian = 1049;  // LANG_RUSSIAN, SUBLANG_DEFAULT
// The group is looked up by this string. The image behind it has a numeric id, which CheckIcon
// reads from the group's only entry.
const wchar_t kIconGroupName[] = L"MAINICON";

constexpr unsigned kIconSide = 16;
constexpr unsigned kIconBits = 32;
// The colour part is 16 x 16 pixels at 4 bytes each, 1024 bytes. The mask has 1 bit per pixel with
// rows padded to 4 bytes, so 16 rows take 64.
constexpr DWORD kIconImageBytes = 1128;  // 40 header + 1024 colour + 64 mask
constexpr DWORD kBitmapHeaderBytes = 40;

// The project's version: the four numbers of the fixed part (missing ones
// are 0) and the text as given.
struct Version {
  std::uint32_t ms = 0, ls = 0;
  std::wstring text;
};

// "1.2.3.4": 1 to 4 numbers up to 65535; false if it is not that.
bool ParseVersion(const std::wstring& text, Version& v) {
  std::uint32_t parts[4] = {0, 0, 0, 0};
  std::size_t n = 0, digits = 0;
  std::uint32_t value = 0;
  // Runs one step past the last character, so that the end of the text closes the last number just
  // as a dot does.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == L'.') {
      // Refuses an empty number, as in "1..2" or "1.", and a fifth one before it could be written
      // past the end of parts.
      if (digits == 0 || n == 4) return false;
      parts[n++] = value;
      value = 0;
      digits = 0;
    } else if (text[i] >= L'0' && text[i] <= L'9') {
      value = value * 10 + static_cast<std::uint32_t>(text[i] - L'0');
      // The digit limit keeps value far from overflowing, and the second test refuses what does
      // not fit in 16 bits: 65535 passes, 65536 does not. Leading zeros count as digits, so
      // "00001" passes and "000001" fails.
      if (++digits > 5 || value > 0xFFFF) return false;
    } else {
      return false;
    }
  }
  // v is filled only here, after the whole text has passed, so a failed parse leaves the caller's
  // Version as it was.
  v.ms = parts[0] << 16 | parts[1];
  v.ls = parts[2] << 16 | parts[3];
  v.text = text;
  return true;
}

struct FixedField {
  const char* name;
  std::size_t offset;  // byte offset inside VS_FIXEDFILEINFO
  std::uint32_t value;
};

// The expected header, as 32-bit words by offset. File and product version are both taken from the
// one project version. The list ends at offset 40, so the two date words at 44 and 48 are not
// compared.
std::vector<FixedField> FixedFields(const Version& v) {
  return {
      {"dwSignature", 0, 0xFEEF04BDu},
      {"dwStrucVersion", 4, 0x00010000u},
      {"dwFileVersionMS", 8, v.ms},
      {"dwFileVersionLS", 12, v.ls},
      {"dwProductVersionMS", 16, v.ms},
      {"dwProductVersionLS", 20, v.ls},
      {"dwFileFlagsMask", 24, 0x3Fu},
      {"dwFileFlags", 28, 0u},
      {"dwFileOS (VOS__WINDOWS32)", 32, 0x4u},
      {"dwFileType (VFT_APP)", 36, 0x1u},
      {"dwFileSubtype", 40, 0u},
  };
}
constexpr std::size_t kFixedInfoBytes = 52;

// The key is two 16-bit numbers in hex, language then code page: 0419 is 1049, the same as
// kRussian, and 04E3 is 1251. kTranslation must name the same pair, so change them together.
const wchar_t kStringTableKey[] = L"041904E3";

struct StringEntry {
  const wchar_t* key;
  std::wstring value;
};

// The order counts: CheckStrings compares the keys in this sequence with those in the file, so a
// new entry must go where the resource script has it.
std::vector<StringEntry> Strings(const Version& v) {
  return {
      {L"CompanyName", L"Kolmeta"},
      {L"FileDescription", L"Halora"},
      {L"FileVersion", v.text},
      {L"InternalName", L""},
      {L"LegalCopyright", L"Copyright (C) 2026 Kolmeta"},
      {L"LegalTrademarks", L""},
      {L"OriginalFilename", L""},
      {L"ProductName", L"Halora"},
      {L"ProductVersion", v.text},
      {L"Comments", L""},
  };
}

const WORD kTranslation[] = {0x0419, 0x04E3};

// ---- Reporting --------------------------------------------------------------

int failures = 0;

// Counts the failure and lets the run go on; wmain turns the count into the exit code at the end.
void Fail(const std::string& what) {
  ++failures;
  std::printf("FAIL: %s\n", what.c_str());
}

// Hands the result back so that a caller can stop where later reads depend on it, or ignore it and
// go on checking. The message is built before the call even when the check passes, so it must not
// use data that may be absent.
bool Check(bool ok, const std::string& what) {
  if (!ok) Fail(what);
  return ok;
}

std::string Narrow(const std::wstring& s) {
  std::string out;
  for (wchar_t c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out;
}

std::string Quote(const std::wstring& s) { return "\"" + Narrow(s) + "\""; }

std::string Hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(v));
  return buf;
}

std::string Num(std::uint64_t v) { return std::to_string(v); }

// Both values must have exactly the same type for T to be deduced, which is why callers wrap them
// in conversions such as unsigned{...}. With hex set, the values are printed through 32 bits.
template <typename T>
bool Equal(const char* what, T got, T expected, bool hex = false) {
  auto show = [hex](T v) {
    return hex ? Hex(static_cast<std::uint32_t>(v)) : std::to_string(v);
  };
  return Check(got == expected,
               std::string(what) + ": expected " + show(expected) + ", got " + show(got));
}

// ---- Raw bytes --------------------------------------------------------------

struct Bytes {
  // Points into the loaded module and owns nothing, so it is valid only until wmain frees the
  // library.
  const unsigned char* data = nullptr;
  std::size_t size = 0;

  // Subtracts instead of adding offset and n, so that a huge value cannot wrap round and pass.
  // With size 20, offset 6 and n 14 fit, n 15 does not.
  bool Has(std::size_t offset, std::size_t n) const {
    return offset <= size && n <= size - offset;
  }
  // Reads little-endian, byte by byte, so the offset needs no alignment. Neither this nor the
  // 32-bit readers check bounds: the caller must have done so.
  std::uint16_t U16(std::size_t o) const {
    return static_cast<std::uint16_t>(data[o] | (data[o + 1] << 8));
  }
  std::uint32_t U32(std::size_t o) const {
    return static_cast<std::uint32_t>(U16(o)) |
           (static_cast<std::uint32_t>(U16(o + 2)) << 16);
  }
  std::int32_t I32(std::size_t o) const { return static_cast<std::int32_t>(U32(o)); }
};

std::vector<WORD> Languages(HMODULE module, LPCWSTR type, LPCWSTR name) {
  std::vector<WORD> langs;
  // The callback captures nothing, as it must to convert to a plain function pointer, so the
  // vector travels through the LONG_PTR parameter. If the resource does not exist the list stays
  // empty and OnlyRussian reports that.
  EnumResourceLanguagesW(
      module, type, name,
      [](HMODULE, LPCWSTR, LPCWSTR, WORD lang, LONG_PTR param) -> BOOL {
        reinterpret_cast<std::vector<WORD>*>(param)->push_back(lang);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&langs));
  return langs;
}

std::string LangList(const std::vector<WORD>& langs) {
  std::string s = "{";
  for (std::size_t i = 0; i < langs.size(); ++i) s += (i ? ", " : "") + Num(langs[i]);
  return s + "}";
}

// The resource's languages must be exactly {1049}.
bool OnlyRussian(HMODULE module, LPCWSTR type, LPCWSTR name, const std::string& what) {
  // An extra copy in another language fails too, since the system could pick that one on some
  // machines.
  std::vector<WORD> langs = Languages(module, type, name);
  return Check(langs.size() == 1 && langs[0] == kRussian,
               what + " languages: expected {" + Num(kRussian) + "}, got " + LangList(langs));
}

// Finds the resource and points out at its bytes. Returns false once a failure has been reported,
// and the caller must then leave out alone.
bool Load(HMODULE module, LPCWSTR type, LPCWSTR name, WORD lang, Bytes& out,
          const std::string& what) {
  HRSRC res = FindResourceExW(module, type, name, lang);
  if (!Check(res != nullptr, what + " in language " + Num(lang) + " not found")) return false;
  HGLOBAL mem = LoadResource(module, res);
  out.data = static_cast<const unsigned char*>(LockResource(mem));
  out.size = SizeofResource(module, res);
  return Check(out.data != nullptr, what + " could not be loaded");
}

// ---- Icon -------------------------------------------------------------------

void CheckIcon(HMODULE module) {
  const std::string group = "icon group MAINICON";
  OnlyRussian(module, RT_GROUP_ICON, kIconGroupName, group);

  Bytes dir;
  if (!Load(module, RT_GROUP_ICON, kIconGroupName, kRussian, dir, group)) return;
  // GRPICONDIR: reserved, type, count; then 14-byte GRPICONDIRENTRY items.
  if (!Check(dir.Has(0, 6), group + " is shorter than its 6-byte header")) return;
  // A wrong type is only reported. The count and the size below stop the check instead, because
  // the reads of the entry rely on them.
  Equal((group + " type").c_str(), dir.U16(2), std::uint16_t{1});
  const std::uint16_t count = dir.U16(4);
  if (!Equal((group + " image count").c_str(), count, std::uint16_t{1})) return;
  // Exactly one header and one entry, 20 bytes. This also bounds the reads below, the last of
  // which covers bytes 18 and 19.
  if (!Equal((group + " size").c_str(), dir.size, std::size_t{6 + 14})) return;

  const std::size_t e = 6;
  Equal("icon group entry width", unsigned{dir.data[e + 0]}, kIconSide);
  Equal("icon group entry height", unsigned{dir.data[e + 1]}, kIconSide);
  Equal("icon group entry colour count", unsigned{dir.data[e + 2]}, 0u);
  Equal("icon group entry planes", unsigned{dir.U16(e + 4)}, 1u);
  Equal("icon group entry bits per pixel", unsigned{dir.U16(e + 6)}, kIconBits);
  Equal("icon group entry bytes", DWORD{dir.U32(e + 8)}, kIconImageBytes);
  // This id is the only link from the group to its picture, which is stored as a separate RT_ICON
  // resource.
  const WORD id = dir.U16(e + 12);

  const std::string icon = "icon image " + Num(id);
  OnlyRussian(module, RT_ICON, MAKEINTRESOURCEW(id), icon);
  Bytes img;
  if (!Load(module, RT_ICON, MAKEINTRESOURCEW(id), kRussian, img, icon)) return;
  // The result is kept rather than acted on at once: the header can still be checked in an image
  // of the wrong size, but the pixels cannot.
  const bool sized = Equal((icon + " size").c_str(), DWORD(img.size), kIconImageBytes);
  if (!Check(img.Has(0, kBitmapHeaderBytes), icon + " is shorter than a bitmap header")) return;

  // BITMAPINFOHEADER; the height counts the colour rows and the mask rows.
  Equal("icon bitmap header size", DWORD{img.U32(0)}, kBitmapHeaderBytes);
  Equal("icon bitmap width", img.I32(4), std::int32_t{kIconSide});
  Equal("icon bitmap height (colour + mask)", img.I32(8), std::int32_t{2 * kIconSide});
  Equal("icon bitmap planes", unsigned{img.U16(12)}, 1u);
  Equal("icon bitmap bits per pixel", unsigned{img.U16(14)}, kIconBits);
  Equal("icon bitmap compression (BI_RGB)", DWORD{img.U32(16)}, DWORD{BI_RGB});

  if (!sized) return;

  // The alpha channel must be in use: opaque pixels and transparent ones.
  bool opaque = false, transparent = false;
  // Alpha is the fourth byte of each pixel. The first is at 40 + 3 = 43 and the last at 40 + 4 *
  // 255 + 3 = 1063, just before the mask, so the size check above keeps the loop in bounds.
  for (std::size_t p = 0; p < kIconSide * kIconSide; ++p) {
    const unsigned char a = img.data[kBitmapHeaderBytes + 4 * p + 3];
    opaque = opaque || a == 0xFF;
    transparent = transparent || a == 0;
  }
  Check(opaque && transparent,
        "icon alpha channel unused: expected both opaque and fully transparent pixels");

  // And the system must accept the image as an icon of that size.
  HICON h = CreateIconFromResourceEx(const_cast<PBYTE>(img.data), DWORD(img.size), TRUE,
                                     0x00030000, int{kIconSide}, int{kIconSide},
                                     LR_DEFAULTCOLOR);
  // The handle is not a shared one, so it has to be destroyed here.
  if (Check(h != nullptr, "CreateIconFromResourceEx rejects the icon image")) DestroyIcon(h);
}

// ---- Version ----------------------------------------------------------------

// One node of a VS_VERSIONINFO tree: wLength, wValueLength, wType, the key,
// padding to 32 bits, the value, padding, then the children.
struct Node {
  std::wstring key;
  std::uint16_t type = 0;
  std::uint16_t valueLength = 0;  // bytes for binary values, characters for text
  // Counted from the start of the whole resource, not of the node, so it can be given to the Bytes
  // readers as it is.
  std::size_t valueOffset = 0;
  std::size_t valueBytes = 0;
  std::vector<Node> children;
};

// Rounds up to a multiple of 4: 38 becomes 40, and 40 stays 40.
std::size_t Align4(std::size_t o) { return (o + 3) & ~std::size_t{3}; }

// Parses the node at offset; false (with a message) if it is malformed.
bool Parse(const Bytes& b, std::size_t offset, std::size_t end, Node& node,
           const std::string& where) {
  // Has guards the resource itself, and end guards the enclosing node, which a child must not
  // outgrow.
  if (!Check(b.Has(offset, 6) && offset + 6 <= end, where + ": node header out of bounds"))
    return false;
  const std::size_t length = b.U16(offset);
  node.valueLength = b.U16(offset + 2);
  node.type = b.U16(offset + 4);
  // The lower bound of 6 also makes the loop over the children advance: with a length of 0 it
  // would parse the same offset for ever.
  if (!Check(length >= 6 && offset + length <= end,
             where + ": node length " + Num(length) + " does not fit"))
    return false;
  const std::size_t nodeEnd = offset + length;

  std::size_t o = offset + 6;
  for (;;) {
    // Reads the key up to its null. For the root, 15 characters and the null take 32 bytes after
    // the 6-byte header and end at 38, so the value starts at 40.
    if (!Check(o + 2 <= nodeEnd, where + ": key is not terminated")) return false;
    const wchar_t c = static_cast<wchar_t>(b.U16(o));
    o += 2;
    if (c == 0) break;
    node.key += c;
  }
  const std::string here = where + "/" + Narrow(node.key);

  o = Align4(o);
  node.valueOffset = o;
  node.valueBytes = node.type == 1 ? std::size_t{node.valueLength} * 2 : node.valueLength;
  if (!Check(o + node.valueBytes <= nodeEnd, here + ": value runs past the node")) return false;

  o = Align4(o + node.valueBytes);
  // Whatever is left of the node is children, each parsed with this node's end as its limit. One
  // malformed child fails the whole tree.
  while (o < nodeEnd) {
    Node child;
    if (!Parse(b, o, nodeEnd, child, here)) return false;
    // The child's length leaves out the padding after it, hence the rounding: a child at 92 with
    // length 70 ends at 162, and the next starts at 164.
    o = Align4(o + b.U16(o));
    node.children.push_back(std::move(child));
  }
  return true;
}

// The text of a string value, without its terminating null(s).
std::wstring Text(const Bytes& b, const Node& n) {
  // Trailing nulls are dropped because the stored length may count the terminator. A null inside
  // the text stays and shows up as a difference.
  std::wstring s;
  for (std::size_t i = 0; i < n.valueLength; ++i)
    s += static_cast<wchar_t>(b.U16(n.valueOffset + 2 * i));
  while (!s.empty() && s.back() == 0) s.pop_back();
  return s;
}

std::string Keys(const std::vector<Node>& nodes) {
  std::string s = "{";
  for (std::size_t i = 0; i < nodes.size(); ++i) s += (i ? ", " : "") + Quote(nodes[i].key);
  return s + "}";
}

// Checks the one table, then its list of keys, then each value. A wrong list of keys does not stop
// the values from being checked.
void CheckStrings(const Bytes& b, const Node& fileInfo, const std::vector<StringEntry>& kStrings) {
  if (!Check(fileInfo.children.size() == 1 && fileInfo.children[0].key == kStringTableKey,
             "StringFileInfo: expected exactly one string table \"041904E3\", got " +
                 Keys(fileInfo.children)))
    return;
  const Node& table = fileInfo.children[0];

  const std::size_t expected = kStrings.size();
  // Both lists are rendered as text and compared whole, so one check catches a missing, extra,
  // repeated or misplaced key, and its message shows both.
  std::string gotKeys = Keys(table.children), wantKeys = "{";
  for (std::size_t i = 0; i < expected; ++i)
    wantKeys += (i ? ", " : "") + Quote(kStrings[i].key);
  wantKeys += "}";
  Check(gotKeys == wantKeys, "string table keys: expected " + wantKeys + ", got " + gotKeys);

  for (const StringEntry& want : kStrings) {
    const Node* got = nullptr;
    for (const Node& n : table.children)
      if (n.key == want.key) got = &n;
    if (!got) continue;  // already reported with the keys
    const std::string name = "string " + Quote(want.key);
    Equal((name + " type (1 = text)").c_str(), got->type, std::uint16_t{1});
    const std::wstring value = Text(b, *got);
    Check(value == want.value,
          name + ": expected " + Quote(want.value) + ", got " + Quote(value));
  }
}

void CheckTranslation(const Bytes& b, const Node& varInfo) {
  if (!Check(varInfo.children.size() == 1 && varInfo.children[0].key == L"Translation",
             "VarFileInfo: expected exactly one \"Translation\", got " + Keys(varInfo.children)))
    return;
  const Node& t = varInfo.children[0];
  Equal("Translation type (0 = binary)", t.type, std::uint16_t{0});
  // Two 16-bit words, so 4 bytes. Any other length returns here, before the loop reads words that
  // may not be there.
  if (!Equal("Translation value bytes", std::size_t{t.valueLength}, sizeof kTranslation))
    return;
  for (std::size_t i = 0; i < 2; ++i)
    Equal(("Translation word " + Num(i)).c_str(), WORD{b.U16(t.valueOffset + 2 * i)},
          kTranslation[i], true);
}

void CheckVersion(HMODULE module, const Version& version) {
  std::vector<std::uintptr_t> names;
  EnumResourceNamesW(
      module, RT_VERSION,
      [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) -> BOOL {
        // A string name becomes all ones, which can never equal the id 1 looked for below. The
        // pointer itself is not kept, as it need not outlive the callback.
        reinterpret_cast<std::vector<std::uintptr_t>*>(param)->push_back(
            IS_INTRESOURCE(name) ? reinterpret_cast<std::uintptr_t>(name) : ~std::uintptr_t{0});
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&names));
  if (!Check(names.size() == 1 && names[0] == 1,
             "version resources: expected exactly one, with id 1; found " + Num(names.size())))
    return;

  OnlyRussian(module, RT_VERSION, MAKEINTRESOURCEW(1), "version resource");
  Bytes b;
  if (!Load(module, RT_VERSION, MAKEINTRESOURCEW(1), kRussian, b, "version resource")) return;

  Node root;
  // The root may end before the resource does, but may not run past it. Nothing below is checked
  // if any node in the tree is malformed.
  if (!Parse(b, 0, b.size, root, "version")) return;
  Check(root.key == L"VS_VERSION_INFO",
        "version root key: expected \"VS_VERSION_INFO\", got " + Quote(root.key));
  // The fields are read only if the block has its full 52 bytes; the furthest read ends at 44.
  if (Equal("VS_FIXEDFILEINFO size", std::size_t{root.valueLength}, kFixedInfoBytes)) {
    for (const FixedField& f : FixedFields(version))
      Equal(f.name, b.U32(root.valueOffset + f.offset), f.value, true);
  }

  // These point into root.children, so root must stay unchanged while they are used.
  const Node* strings = nullptr;
  const Node* vars = nullptr;
  for (const Node& n : root.children) {
    // Only the first block of each name is taken. A second one falls through to Fail, as an
    // unknown block does. The two may come in either order.
    if (n.key == L"StringFileInfo" && !strings) strings = &n;
    else if (n.key == L"VarFileInfo" && !vars) vars = &n;
    else Fail("version: unexpected block " + Quote(n.key));
  }
  if (Check(strings != nullptr, "version: no StringFileInfo")) CheckStrings(b, *strings, Strings(version));
  if (Check(vars != nullptr, "version: no VarFileInfo")) CheckTranslation(b, *vars);
}

// ---- Manifest ---------------------------------------------------------------

// The value of attribute `name` in the element text `element`, "" if none.
std::string Attribute(const std::string& element, const std::string& name) {
  // Finds name=" and takes the text up to the next quote. Values in single quotes or with spaces
  // around the equals sign are not found.
  for (std::size_t at = element.find(name + "=\""); at != std::string::npos;
       at = element.find(name + "=\"", at + 1)) {
    // Without a space before it, the match is the tail of a longer name, such as type in
    // subtype="x", and the search goes on.
    if (at > 0 && !std::isspace(static_cast<unsigned char>(element[at - 1]))) continue;
    const std::size_t start = at + name.size() + 2;
    const std::size_t end = element.find('"', start);
    if (end != std::string::npos) return element.substr(start, end - start);
  }
  return {};
}

// The program's manifest (resource 1, language neutral) declares a
// dependency on version 6 of the common controls, so that the system's
// boxes draw their buttons in the current theme.
void CheckManifest(HMODULE module) {
  Bytes b;
  if (!Load(module, RT_MANIFEST, MAKEINTRESOURCEW(1), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), b,
            "manifest 1"))
    return;
  // The length is given because resource data need not end with a null.
  const std::string text(reinterpret_cast<const char*>(b.data), b.size);
  struct Want {
    const char* attribute;
    const char* value;
  };
  static const Want want[] = {
      {"type", "win32"},
      {"name", "Microsoft.Windows.Common-Controls"},
      {"version", "6.0.0.0"},
      {"processorArchitecture", "*"},
      {"publicKeyToken", "6595b64144ccf1df"},
      {"language", "*"},
  };
  // Stays empty until a matching assembly is found. If several match, the last one is checked.
  std::string found;
  for (std::size_t at = text.find("<dependentAssembly"); at != std::string::npos;
       at = text.find("<dependentAssembly", at + 1)) {
    const std::size_t end = text.find("</dependentAssembly>", at);
    const std::size_t id = text.find("<assemblyIdentity", at);
    // The identity must lie before this assembly's closing tag; otherwise it belongs to a later
    // one and would be credited to the wrong element.
    if (end == std::string::npos || id == std::string::npos || id > end) continue;
    const std::string element = text.substr(id, text.find('>', id) - id);
    if (Attribute(element, "name") != "Microsoft.Windows.Common-Controls") continue;
    found = element;
  }
  if (!Check(!found.empty(), "manifest: no dependency on Microsoft.Windows.Common-Controls")) return;
  for (const Want& w : want)
    Check(Attribute(found, w.attribute) == w.value,
          std::string("manifest: the common controls' ") + w.attribute + ": expected \"" + w.value +
              "\", got \"" + Attribute(found, w.attribute) + "\"");
  // Compares positions only: the first <dependency> must come before the first <dependentAssembly.
  Check(text.find("<dependency>") != std::string::npos && text.find("<dependency>") < text.find("<dependentAssembly"),
        "manifest: the common controls are not inside a <dependency>");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Version version;
  if (argc != 3 || !ParseVersion(argv[2], version)) {
    std::printf("usage: check_resources <program.exe> <version, e.g. 1.0.0.0>\n");
    return 1;
  }
  // These flags map the file for its resources only: its entry point is not called and the
  // programs it depends on are not loaded.
  HMODULE module = LoadLibraryExW(
      argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) {
    std::printf("FAIL: cannot open %s as a resource image (error %lu)\n",
                Narrow(argv[1]).c_str(), GetLastError());
    return 1;
  }
  // The three checks do not depend on each other. Each may give up early, but the next still runs,
  // so one run reports failures from all of them.
  CheckIcon(module);
  CheckVersion(module, version);
  CheckManifest(module);
  // Comes after all the checks, since the bytes they read lie in this mapping.
  FreeLibrary(module);

  if (failures) {
    std::printf("%s: %d resource check(s) failed\n", Narrow(argv[1]).c_str(), failures);
    return 1;
  }
  std::printf("%s: icon, version and manifest resources as expected\n", Narrow(argv[1]).c_str());
  return 0;
}
