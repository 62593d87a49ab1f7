// Readers of the resource formats: the .rsrc directory of a PE file, the .res records that windres
// writes, and the embedded-resource symbol of an ELF code library. All reads are bounds-checked.
#include "kernel/pe_resources.h"

#include <string.h>

#include <algorithm>

#include "kernel/machine.h"

namespace platform {

namespace {

// Bounded little-endian reads from one byte range.
struct Bytes {
  const BYTE* p;
  size_t n;

  bool Has(uint64_t off, uint64_t len) const { return off <= n && len <= n - off; }
  bool U8(uint64_t off, BYTE* v) const {
    if (!Has(off, 1)) return false;
    *v = p[off];
    return true;
  }
  bool U16(uint64_t off, WORD* v) const {
    if (!Has(off, 2)) return false;
    memcpy(v, p + off, 2);
    return true;
  }
  bool U32(uint64_t off, DWORD* v) const {
    if (!Has(off, 4)) return false;
    memcpy(v, p + off, 4);
    return true;
  }
  bool U64(uint64_t off, uint64_t* v) const {
    if (!Has(off, 8)) return false;
    memcpy(v, p + off, 8);
    return true;
  }
};

bool KeyLess(const ResourceKey& a, const ResourceKey& b) {
  // The PE directory order: names before ids; names by their UTF-16 code units, ids ascending.
  if (a.named != b.named) return a.named;
  if (a.named) return a.name < b.name;
  return a.id < b.id;
}

// ---- PE ----

struct Section {
  DWORD va = 0;
  DWORD span = 0;    // bytes of the section that are present in the file
  DWORD rawPtr = 0;
};

// Maps an RVA to a file offset; `avail` receives how many bytes of the section follow it.
bool RvaToOffset(const std::vector<Section>& sections, DWORD rva, size_t* off, size_t* avail) {
  for (const Section& s : sections) {
    if (rva >= s.va && rva - s.va < s.span) {
      *off = static_cast<size_t>(s.rawPtr) + (rva - s.va);
      *avail = s.span - (rva - s.va);
      return true;
    }
  }
  return false;
}

struct PeDirectoryParser {
  Bytes rsrc;                        // the resource section, from the directory root to its end
  Bytes file;
  const std::vector<Section>* sections;
  ResourceTree* tree;
  size_t entryBudget;                // entries a well-formed directory of this size can hold

  struct Entry {
    ResourceKey key;
    bool isDirectory = false;
    DWORD target = 0;
  };

  bool ReadName(DWORD off, ResourceKey* key) {
    WORD len = 0;
    if (!rsrc.U16(off, &len) || len == 0 || !rsrc.Has(static_cast<uint64_t>(off) + 2, len * 2ull)) return false;
    key->named = true;
    key->name.resize(len);
    memcpy(key->name.data(), rsrc.p + off + 2, len * 2ull);
    return true;
  }

  bool ReadTable(DWORD off, std::vector<Entry>* entries) {
    WORD namedCount = 0, idCount = 0;
    if (!rsrc.U16(static_cast<uint64_t>(off) + 12, &namedCount) || !rsrc.U16(static_cast<uint64_t>(off) + 14, &idCount))
      return false;
    size_t count = static_cast<size_t>(namedCount) + idCount;
    if (!rsrc.Has(static_cast<uint64_t>(off) + 16, count * 8ull)) return false;
    // Tables that point at one another many times would multiply the work; a sound directory
    // holds each entry once, so more entries than the section can hold means a hostile file.
    if (count > entryBudget) return false;
    entryBudget -= count;
    entries->clear();
    entries->reserve(count);
    for (size_t i = 0; i < count; ++i) {
      DWORD nameField = 0, offField = 0;
      rsrc.U32(off + 16 + i * 8, &nameField);
      rsrc.U32(off + 16 + i * 8 + 4, &offField);
      Entry e;
      if (nameField & 0x80000000u) {
        if (!ReadName(nameField & 0x7FFFFFFFu, &e.key)) return false;
      } else {
        if (nameField > 0xFFFF) return false;
        e.key.id = static_cast<WORD>(nameField);
      }
      e.isDirectory = (offField & 0x80000000u) != 0;
      e.target = offField & 0x7FFFFFFFu;
      entries->push_back(std::move(e));
    }
    return true;
  }

  bool ReadLeaf(DWORD off, ResourceLeaf* leaf) {
    DWORD rva = 0, size = 0, codePage = 0;
    if (!rsrc.U32(off, &rva) || !rsrc.U32(static_cast<uint64_t>(off) + 4, &size) ||
        !rsrc.U32(static_cast<uint64_t>(off) + 8, &codePage) || !rsrc.Has(off, 16))
      return false;
    size_t fileOff = 0, avail = 0;
    if (size == 0) {
      leaf->data = rsrc.p;  // an empty resource still has an address; nothing is read from it
    } else {
      if (!RvaToOffset(*sections, rva, &fileOff, &avail) || size > avail || !file.Has(fileOff, size)) return false;
      leaf->data = file.p + fileOff;
    }
    leaf->size = size;
    leaf->codePage = codePage;
    return true;
  }

  bool Parse() {
    std::vector<Entry> typeEntries, nameEntries, langEntries;
    if (!ReadTable(0, &typeEntries)) return false;
    for (const Entry& t : typeEntries) {
      if (!t.isDirectory) return false;
      ResourceTypeNode typeNode;
      typeNode.key = t.key;
      if (!ReadTable(t.target, &nameEntries)) return false;
      size_t typeIndex = tree->types.size();
      for (const Entry& n : nameEntries) {
        if (!n.isDirectory) return false;
        ResourceNameNode nameNode;
        nameNode.key = n.key;
        if (!ReadTable(n.target, &langEntries)) return false;
        for (const Entry& l : langEntries) {
          if (l.isDirectory || l.key.named) return false;
          ResourceLeaf leaf;
          if (!ReadLeaf(l.target, &leaf)) return false;
          leaf.language = l.key.id;
          leaf.type = typeIndex;
          leaf.name = typeNode.names.size();
          nameNode.leaves.push_back(tree->leaves.size());
          tree->leaves.push_back(leaf);
        }
        typeNode.names.push_back(std::move(nameNode));
      }
      tree->types.push_back(std::move(typeNode));
    }
    return true;
  }
};

// ---- .res ----

struct ResRecord {
  ResourceKey type;
  ResourceKey name;
  LANGID language = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
};

// Reads a name-or-ordinal field of a .res header, inside [*off, end).
bool ReadResKey(const Bytes& b, size_t end, size_t* off, ResourceKey* key) {
  WORD first = 0;
  if (*off + 2 > end || !b.U16(*off, &first)) return false;
  if (first == 0xFFFF) {
    WORD id = 0;
    if (*off + 4 > end || !b.U16(*off + 2, &id)) return false;
    key->named = false;
    key->id = id;
    *off += 4;
    return true;
  }
  key->named = true;
  key->name.clear();
  size_t p = *off;
  for (;;) {
    WORD c = 0;
    if (p + 2 > end || !b.U16(p, &c)) return false;
    p += 2;
    if (c == 0) break;
    key->name.push_back(static_cast<char16_t>(c));
  }
  if (key->name.empty()) return false;
  *off = p;
  return true;
}

}  // namespace

bool ResourceKeyFromParam(LPCWSTR param, ResourceKey* key) {
  if (param == nullptr) return false;
  if (IS_INTRESOURCE(param)) {
    key->named = false;
    key->id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(param));
    key->name.clear();
    return true;
  }
  std::u16string_view text(param);
  if (text.empty()) return false;
  if (text[0] == u'#') {
    // "#123" names the integer id 123, as the Windows resource calls read it.
    if (text.size() < 2 || text.size() > 6) return false;
    uint32_t v = 0;
    for (size_t i = 1; i < text.size(); ++i) {
      if (text[i] < u'0' || text[i] > u'9') return false;
      v = v * 10 + (text[i] - u'0');
    }
    if (v > 0xFFFF) return false;
    key->named = false;
    key->id = static_cast<WORD>(v);
    key->name.clear();
    return true;
  }
  key->named = true;
  key->id = 0;
  key->name.assign(text);
  return true;
}

bool SameResourceKey(const ResourceKey& a, const ResourceKey& b) {
  if (a.named != b.named) return false;
  return a.named ? EqualsNoCase(a.name, b.name) : a.id == b.id;
}

const ResourceTypeNode* ResourceTree::FindType(const ResourceKey& key) const {
  for (const auto& t : types)
    if (SameResourceKey(t.key, key)) return &t;
  return nullptr;
}

const ResourceNameNode* ResourceTree::FindName(const ResourceTypeNode& type, const ResourceKey& key) const {
  for (const auto& n : type.names)
    if (SameResourceKey(n.key, key)) return &n;
  return nullptr;
}

const ResourceLeaf* ResourceTree::FindLanguage(const ResourceNameNode& name, LANGID language) const {
  for (size_t i : name.leaves)
    if (leaves[i].language == language) return &leaves[i];
  return nullptr;
}

bool LooksLikePe(const BYTE* file, size_t size) {
  Bytes b{file, size};
  WORD mz = 0;
  DWORD lfanew = 0, sig = 0;
  return b.U16(0, &mz) && mz == 0x5A4D && b.U32(0x3C, &lfanew) && b.U32(lfanew, &sig) && sig == 0x00004550;
}

bool ParsePeResources(const BYTE* file, size_t size, ResourceTree* tree) {
  *tree = ResourceTree();
  Bytes b{file, size};
  if (!LooksLikePe(file, size)) return false;
  DWORD lfanew = 0;
  b.U32(0x3C, &lfanew);
  const uint64_t coff = static_cast<uint64_t>(lfanew) + 4;
  WORD sectionCount = 0, optSize = 0, magic = 0;
  if (!b.U16(coff + 2, &sectionCount) || !b.U16(coff + 16, &optSize)) return false;
  const uint64_t opt = coff + 20;
  if (!b.Has(opt, optSize) || !b.U16(opt, &magic)) return false;
  // The data directories follow the fixed fields, which are 16 bytes longer in PE32+.
  uint64_t dirCountOff = 0;
  if (magic == 0x20B) dirCountOff = 108;
  else if (magic == 0x10B) dirCountOff = 92;
  else return false;
  DWORD dirCount = 0, rsrcRva = 0, rsrcSize = 0;
  if (dirCountOff + 4 > optSize || !b.U32(opt + dirCountOff, &dirCount)) return false;
  const uint64_t dirs = opt + dirCountOff + 4;
  bool hasDirectory = dirCount > 2 && dirs + 3 * 8 <= opt + optSize;
  if (hasDirectory) {
    b.U32(dirs + 2 * 8, &rsrcRva);
    b.U32(dirs + 2 * 8 + 4, &rsrcSize);
  }

  std::vector<Section> sections;
  const uint64_t table = opt + optSize;
  if (!b.Has(table, sectionCount * 40ull)) return false;
  for (WORD i = 0; i < sectionCount; ++i) {
    DWORD vsize = 0, va = 0, rawSize = 0, rawPtr = 0;
    b.U32(table + i * 40ull + 8, &vsize);
    b.U32(table + i * 40ull + 12, &va);
    b.U32(table + i * 40ull + 16, &rawSize);
    b.U32(table + i * 40ull + 20, &rawPtr);
    Section s;
    s.va = va;
    s.rawPtr = rawPtr;
    // Only the part that is both in the file and inside the section's extent holds data.
    uint64_t span = rawSize;
    if (vsize != 0 && vsize < span) span = vsize;
    if (rawPtr >= size) span = 0;
    else if (span > size - rawPtr) span = size - rawPtr;
    s.span = static_cast<DWORD>(span);
    sections.push_back(s);
  }
  if (rsrcRva == 0 || rsrcSize == 0) return true;  // a library without resources

  size_t rootOff = 0, avail = 0;
  if (!RvaToOffset(sections, rsrcRva, &rootOff, &avail)) return false;
  PeDirectoryParser parser;
  parser.rsrc = Bytes{file + rootOff, avail};
  parser.file = b;
  parser.sections = &sections;
  parser.tree = tree;
  parser.entryBudget = avail / 8;
  if (!parser.Parse()) {
    *tree = ResourceTree();
    return false;
  }
  return true;
}

bool ParseResFile(const BYTE* data, size_t size, ResourceTree* tree) {
  *tree = ResourceTree();
  Bytes b{data, size};
  std::vector<ResRecord> records;
  size_t off = 0;
  while (off < size) {
    if (size - off < 8) {
      // Padding between concatenated files may leave a few zero bytes; anything else is damage.
      for (size_t i = off; i < size; ++i)
        if (data[i] != 0) return false;
      break;
    }
    DWORD dataSize = 0, headerSize = 0;
    b.U32(off, &dataSize);
    b.U32(off + 4, &headerSize);
    if (headerSize < 32 || headerSize > size - off || dataSize > size - off - headerSize) return false;
    const size_t end = off + headerSize;
    size_t p = off + 8;
    ResRecord rec;
    if (!ReadResKey(b, end, &p, &rec.type) || !ReadResKey(b, end, &p, &rec.name)) return false;
    p = off + ((p - off + 3) & ~size_t{3});
    WORD language = 0;
    if (p + 16 > end || !b.U16(p + 6, &language)) return false;
    rec.language = language;
    rec.data = data + end;
    rec.size = dataSize;
    size_t next = end + dataSize;
    next = off + ((next - off + 3) & ~size_t{3});
    off = next > size ? size : next;
    if (!rec.type.named && rec.type.id == 0) continue;  // the empty record that opens each file
    records.push_back(std::move(rec));
  }

  // Sort into directory order; a later duplicate of the same type, name and language is dropped.
  std::stable_sort(records.begin(), records.end(), [](const ResRecord& a, const ResRecord& c) {
    if (KeyLess(a.type, c.type)) return true;
    if (KeyLess(c.type, a.type)) return false;
    if (KeyLess(a.name, c.name)) return true;
    if (KeyLess(c.name, a.name)) return false;
    return a.language < c.language;
  });
  auto same = [](const ResourceKey& x, const ResourceKey& y) {
    return x.named == y.named && (x.named ? x.name == y.name : x.id == y.id);
  };
  tree->leaves.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const ResRecord& r = records[i];
    if (tree->types.empty() || !same(tree->types.back().key, r.type)) {
      tree->types.push_back(ResourceTypeNode{r.type, {}});
    }
    ResourceTypeNode& t = tree->types.back();
    if (t.names.empty() || !same(t.names.back().key, r.name)) {
      t.names.push_back(ResourceNameNode{r.name, {}});
    }
    ResourceNameNode& n = t.names.back();
    if (!n.leaves.empty() && tree->leaves[n.leaves.back()].language == r.language) continue;
    ResourceLeaf leaf;
    leaf.data = r.data;
    leaf.size = r.size;
    leaf.language = r.language;
    leaf.type = tree->types.size() - 1;
    leaf.name = t.names.size() - 1;
    n.leaves.push_back(tree->leaves.size());
    tree->leaves.push_back(leaf);
  }
  return true;
}

bool ReadEmbeddedHeader(const BYTE* p, size_t available, const BYTE** res, size_t* resSize) {
  Bytes b{p, available};
  DWORD version = 0;
  uint64_t count = 0;
  if (!b.Has(0, kEmbeddedHeaderSize) || memcmp(p, "KRES", 4) != 0) return false;
  b.U32(4, &version);
  b.U64(8, &count);
  if (version != 1 || count > available - kEmbeddedHeaderSize) return false;
  *res = p + kEmbeddedHeaderSize;
  *resSize = static_cast<size_t>(count);
  return true;
}

ElfResourceSearch FindElfEmbeddedResources(const BYTE* file, size_t size, const BYTE** res, size_t* resSize) {
  Bytes b{file, size};
  if (size < 64 || memcmp(file, "\x7f" "ELF", 4) != 0) return ElfResourceSearch::kBad;
  if (file[4] != 2 || file[5] != 1) return ElfResourceSearch::kBad;  // 64-bit little-endian only
  uint64_t phoff = 0, shoff = 0;
  WORD phentsize = 0, phnum = 0, shentsize = 0, shnum = 0;
  b.U64(32, &phoff);
  b.U64(40, &shoff);
  b.U16(54, &phentsize);
  b.U16(56, &phnum);
  b.U16(58, &shentsize);
  b.U16(60, &shnum);
  if (shoff == 0 || shnum == 0) return ElfResourceSearch::kNone;  // no section table to search
  if (shentsize < 64 || !b.Has(shoff, static_cast<uint64_t>(shnum) * shentsize)) return ElfResourceSearch::kBad;
  auto sectionField64 = [&](WORD i, uint64_t at) {
    uint64_t v = 0;
    b.U64(shoff + static_cast<uint64_t>(i) * shentsize + at, &v);
    return v;
  };
  auto sectionField32 = [&](WORD i, uint64_t at) {
    DWORD v = 0;
    b.U32(shoff + static_cast<uint64_t>(i) * shentsize + at, &v);
    return v;
  };
  const size_t nameLen = sizeof(kEmbeddedResourceSymbol);  // with its NUL
  uint64_t value = 0;
  bool found = false;
  for (WORD i = 0; i < shnum && !found; ++i) {
    if (sectionField32(i, 4) != 11) continue;  // SHT_DYNSYM
    uint64_t symOff = sectionField64(i, 24), symSize = sectionField64(i, 32), entSize = sectionField64(i, 56);
    DWORD link = sectionField32(i, 40);
    if (link >= shnum || entSize < 24 || !b.Has(symOff, symSize)) return ElfResourceSearch::kBad;
    uint64_t strOff = sectionField64(static_cast<WORD>(link), 24), strSize = sectionField64(static_cast<WORD>(link), 32);
    if (!b.Has(strOff, strSize)) return ElfResourceSearch::kBad;
    for (uint64_t s = 0; s + entSize <= symSize; s += entSize) {
      DWORD nameIndex = 0;
      WORD shndx = 0;
      b.U32(symOff + s, &nameIndex);
      b.U16(symOff + s + 6, &shndx);
      if (shndx == 0 || nameIndex >= strSize || strSize - nameIndex < nameLen) continue;
      if (memcmp(file + strOff + nameIndex, kEmbeddedResourceSymbol, nameLen) != 0) continue;
      b.U64(symOff + s + 8, &value);
      found = true;
      break;
    }
  }
  if (!found) return ElfResourceSearch::kNone;
  if (phentsize < 56 || !b.Has(phoff, static_cast<uint64_t>(phnum) * phentsize)) return ElfResourceSearch::kBad;
  for (WORD i = 0; i < phnum; ++i) {
    const uint64_t ph = phoff + static_cast<uint64_t>(i) * phentsize;
    DWORD type = 0;
    uint64_t off = 0, vaddr = 0, filesz = 0;
    b.U32(ph, &type);
    b.U64(ph + 8, &off);
    b.U64(ph + 16, &vaddr);
    b.U64(ph + 32, &filesz);
    if (type != 1 || value < vaddr || value - vaddr >= filesz) continue;  // PT_LOAD holding the symbol
    if (!b.Has(off, filesz)) return ElfResourceSearch::kBad;
    const uint64_t at = off + (value - vaddr);
    if (!ReadEmbeddedHeader(file + at, static_cast<size_t>(filesz - (value - vaddr)), res, resSize))
      return ElfResourceSearch::kBad;
    return ElfResourceSearch::kFound;
  }
  return ElfResourceSearch::kBad;
}

}  // namespace platform
