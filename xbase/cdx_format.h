// On-disk layout of the compound index file (.cdx).
//
// The file is made of 512-byte pages; every pointer is the byte offset of a
// page, 0xFFFFFFFF meaning "none" for sibling links. The file holds a tag
// directory and any number of tags. The directory and every tag are complete
// B+-trees, each with a 1024-byte header (two consecutive pages). The
// directory header sits at offset 0; the directory's keys are the tag names
// (10 bytes, upper case, space padded) and its "record numbers" are the byte
// offsets of each tag's header.
//
// Header (1024 bytes, the directory's and every tag's):
//   0   u32 LE  root page
//   4   u32 LE  head of the free-page chain (directory header only; 0 or
//               0xFFFFFFFF = empty). A free page holds the offset of the next
//               free page in its first 4 bytes.
//   8   u32 BE  change counter, bumped by a writer before it releases the
//               index lock; a reader that sees bytes 4..11 moved drops its
//               page cache.
//   12  u16 LE  key length
//   14  u8      options: 0x01 unique, 0x08 has FOR, 0x20 compact,
//               0x40 compound, 0x80 structural (directory)
//   15  u8      signature 0x01
//   480 u32 LE  (directory header, our own) processes that have the file
//               open for writing; see kHdrWriters
//   502 u16 LE  0 ascending, 1 descending (keys are stored ascending either
//               way; only traversal is reversed)
//   504 u16 LE  FOR expression offset in the pool
//   506 u16 LE  FOR expression length including its NUL (1 when none)
//   508 u16 LE  key expression offset in the pool
//   510 u16 LE  key expression length including its NUL
//   512..1023   pool: key expression, NUL, FOR expression, NUL
//
// Interior node (512 bytes):
//   0 u16 attribute (0 interior, 1 root interior), 2 u16 key count,
//   4 u32 left sibling, 8 u32 right sibling, then from 12 packed entries of
//   key (key length bytes) + record number (u32 BE) + child page (u32 BE).
//   Each entry carries the largest key+record of its child's subtree.
//
// Leaf node (512 bytes, compact):
//   0 u16 attribute (2 leaf, 3 root leaf), 2 u16 key count, 4 u32 left,
//   8 u32 right, 12 u16 free bytes, 14 u32 record mask, 18 u8 duplicate mask,
//   19 u8 trailing mask, 20 u8 record bits R, 21 u8 duplicate bits D,
//   22 u8 trailing bits T, 23 u8 bytes per entry E.
//   From 24 a table of E-byte entries grows upward; each is one LE integer V:
//   record = V & record mask, duplicate = (V >> R) & duplicate mask,
//   trailing = (V >> (R + D)) & trailing mask. The key bytes grow downward
//   from the end of the page: key i is the first `duplicate` bytes of key i-1,
//   then (key length - duplicate - trailing) new bytes taken from just below
//   the previous key's bytes, then `trailing` pad bytes (space for character
//   keys, 0x00 for numeric, date and logical keys). The first key of a node
//   has no duplicate bytes. Free bytes = 488 - sum(E + new bytes).
//   Writers take D = T = bits needed for the key length, the smallest E >= 3
//   whose R = 8E - D - T holds the node's largest record number.
//
// Entries with equal keys are ordered by record number.
#pragma once

#include <cstddef>
#include <cstdint>

namespace torva::xbase::cdx {

inline constexpr std::size_t kPageSize = 512;
inline constexpr std::size_t kHeaderSize = 1024;
inline constexpr std::uint32_t kNoPage = 0xFFFFFFFFu;

// Header fields.
inline constexpr std::size_t kHdrRoot = 0;
inline constexpr std::size_t kHdrFreeList = 4;
inline constexpr std::size_t kHdrCounter = 8;
inline constexpr std::size_t kHdrKeyLength = 12;
inline constexpr std::size_t kHdrOptions = 14;
inline constexpr std::size_t kHdrSignature = 15;
// Our own use of the reserved part of the directory header (others leave it
// at 0 and do not read it): the processes that have the index open for
// writing, counted up at the open and down at the close. One left above 0
// when nobody has the file open was killed in the middle of its work.
inline constexpr std::size_t kHdrWriters = 480;
inline constexpr std::size_t kHdrDescending = 502;
inline constexpr std::size_t kHdrForOffset = 504;
inline constexpr std::size_t kHdrForLength = 506;
inline constexpr std::size_t kHdrKeyOffset = 508;
inline constexpr std::size_t kHdrKeyExprLength = 510;
inline constexpr std::size_t kHdrPool = 512;
inline constexpr std::size_t kPoolSize = 512;

inline constexpr std::uint8_t kSignature = 0x01;

// Option bits.
inline constexpr std::uint8_t kOptUnique = 0x01;
inline constexpr std::uint8_t kOptFor = 0x08;
inline constexpr std::uint8_t kOptCompact = 0x20;
inline constexpr std::uint8_t kOptCompound = 0x40;
inline constexpr std::uint8_t kOptStructural = 0x80;

// Node attribute bits.
inline constexpr std::uint16_t kAttrRoot = 0x01;
inline constexpr std::uint16_t kAttrLeaf = 0x02;

// Node layout.
inline constexpr std::size_t kNodeAttr = 0;
inline constexpr std::size_t kNodeCount = 2;
inline constexpr std::size_t kNodeLeft = 4;
inline constexpr std::size_t kNodeRight = 8;
inline constexpr std::size_t kInteriorEntries = 12;
inline constexpr std::size_t kInteriorSpace = kPageSize - kInteriorEntries;  // 500

inline constexpr std::size_t kLeafFree = 12;
inline constexpr std::size_t kLeafRecMask = 14;
inline constexpr std::size_t kLeafDupMask = 18;
inline constexpr std::size_t kLeafTrailMask = 19;
inline constexpr std::size_t kLeafRecBits = 20;
inline constexpr std::size_t kLeafDupBits = 21;
inline constexpr std::size_t kLeafTrailBits = 22;
inline constexpr std::size_t kLeafEntryBytes = 23;
inline constexpr std::size_t kLeafEntries = 24;
inline constexpr std::size_t kLeafSpace = kPageSize - kLeafEntries;  // 488

inline constexpr std::size_t kMaxKeyLength = 240;
inline constexpr std::size_t kTagNameLength = 10;

// The index lock byte on the .cdx: readers lock it shared, writers exclusive.
inline constexpr std::uint64_t kIndexLockOffset = 0x7FFFFFFEu;
inline constexpr std::uint64_t kIndexLockLength = 1;

}  // namespace torva::xbase::cdx
