// Internal to the platform: the resource tree of a module and the readers of the formats that carry
// it. A resource-only PE32+ library keeps its resources in the .rsrc directory; a code library built
// here (an ELF shared object) carries the compiled .res file of its .rc scripts behind one exported
// symbol. Both end up in the same three-level tree (type -> name -> language), so that every resource
// call works the same on both.
//
// Every offset, count and length is checked against the bytes given: a truncated or hostile file
// makes the parser return false, never read outside the buffer.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

#include "windows.h"

namespace platform {

// The symbol that kelv_embed_resources (cmake/KelvResources.cmake) defines in a code library. It
// points at a 16-byte header followed by the concatenated .res files:
//   offset 0  4 bytes  "KRES"
//   offset 4  u32      layout version (1)
//   offset 8  u64      number of .res bytes that follow
inline constexpr char kEmbeddedResourceSymbol[] = "kelv_embedded_resources";
inline constexpr size_t kEmbeddedHeaderSize = 16;

// One level's key: an integer id or a name. Names compare case-blind, as Windows looks them up.
struct ResourceKey {
  bool named = false;
  WORD id = 0;
  std::u16string name;
};

// Reads the key form the resource calls take: MAKEINTRESOURCE(id), "#123" (id 123) or a name.
// False for NULL, an empty name or a "#" that is not a decimal number up to 65535.
bool ResourceKeyFromParam(LPCWSTR param, ResourceKey* key);
bool SameResourceKey(const ResourceKey& a, const ResourceKey& b);

// One resource in one language: its bytes stay inside the module's image or file mapping.
struct ResourceLeaf {
  const BYTE* data = nullptr;
  DWORD size = 0;
  LANGID language = 0;
  DWORD codePage = 0;
  size_t type = 0;   // index into ResourceTree::types
  size_t name = 0;   // index into that type's names
};

struct ResourceNameNode {
  ResourceKey key;
  std::vector<size_t> leaves;  // indexes into ResourceTree::leaves, in directory order
};

struct ResourceTypeNode {
  ResourceKey key;
  std::vector<ResourceNameNode> names;
};

// The tree in the order a PE resource directory gives: at each level named entries first, then ids
// ascending. `leaves` is filled once by a parser and never resized afterwards, so a pointer to a
// leaf (the HRSRC handed out) stays valid for the module's life.
struct ResourceTree {
  std::vector<ResourceTypeNode> types;
  std::vector<ResourceLeaf> leaves;

  const ResourceTypeNode* FindType(const ResourceKey& key) const;
  const ResourceNameNode* FindName(const ResourceTypeNode& type, const ResourceKey& key) const;
  // The leaf of `name` with exactly `language`, or nullptr.
  const ResourceLeaf* FindLanguage(const ResourceNameNode& name, LANGID language) const;
  bool empty() const { return leaves.empty(); }
};

// Parses the .rsrc directory of a whole PE file (PE32 or PE32+). A file without resources gives an
// empty tree and true; a file that is not a well-formed PE, or whose directory points outside the
// file, gives false.
bool ParsePeResources(const BYTE* file, size_t size, ResourceTree* tree);

// True when the bytes start like a PE file ("MZ" and a "PE\0\0" header where e_lfanew points).
bool LooksLikePe(const BYTE* file, size_t size);

// Parses a sequence of .res records (one or more .res files back to back) into a tree sorted as
// a PE directory would be. Empty records (type 0, as every .res file starts with) are skipped.
bool ParseResFile(const BYTE* data, size_t size, ResourceTree* tree);

// Checks the embedded header at `p`, of which `available` bytes may be read, and returns the .res
// bytes behind it.
bool ReadEmbeddedHeader(const BYTE* p, size_t available, const BYTE** res, size_t* resSize);

// Finds the embedded resources of an ELF shared object from its file bytes alone (for data-file
// loads, where no code of the library may run): looks the symbol up in the dynamic symbol table
// and maps its address to a file offset through the loadable segments.
enum class ElfResourceSearch { kNone, kFound, kBad };
ElfResourceSearch FindElfEmbeddedResources(const BYTE* file, size_t size, const BYTE** res,
                                           size_t* resSize);

}  // namespace platform
