// The DBF table file, byte for byte.
//
// A table is a 32-byte file header, one 32-byte descriptor per field, a
// terminator (0x0D, and in the Clipper family one 0x00 after it), then the
// records, each one delete-flag byte followed by the fields in descriptor
// order, and after the last record an optional EOF byte 0x1A. Integers are
// little-endian. The offset of record 1 is always read from the header
// (bytes 8-9), never computed: other engines put 1, 2 or 264 bytes after
// the descriptors.
//
// Character fields longer than 255 keep the high byte of their length in
// the decimals byte of the descriptor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace torva::xbase::dbf {

// File header.
inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kVersion = 0;         // 1 byte
inline constexpr std::size_t kYear = 1;            // year - 1900, or year mod 100
inline constexpr std::size_t kMonth = 2;
inline constexpr std::size_t kDay = 3;
inline constexpr std::size_t kRecordCount = 4;     // uint32
inline constexpr std::size_t kHeaderLength = 8;    // uint16: offset of record 1
inline constexpr std::size_t kRecordLength = 10;   // uint16: delete flag included
inline constexpr std::size_t kTableFlags = 28;     // 1 byte
inline constexpr std::size_t kCodePage = 29;       // 1 byte

// Version bytes.
inline constexpr std::uint8_t kVersionPlain = 0x03;      // no memo: what we write
inline constexpr std::uint8_t kVersionDbtMemo = 0x83;
inline constexpr std::uint8_t kVersionFptMemo = 0xF5;
inline constexpr std::uint8_t kVersionVfp = 0x30;
inline constexpr std::uint8_t kVersionVfpAuto = 0x31;
inline constexpr std::uint8_t kVersionVfpVar = 0x32;
inline constexpr std::uint8_t kVersionDb4Memo = 0x8B;

// Table flags (byte 28).
inline constexpr std::uint8_t kFlagProductionIndex = 0x01;

// Code-page byte of the Polish DOS code page Mazovia.
inline constexpr std::uint8_t kCodePageMazovia = 0x69;

// Field descriptor.
inline constexpr std::size_t kFieldSize = 32;
inline constexpr std::size_t kFieldName = 0;       // 11 bytes, NUL padded
inline constexpr std::size_t kFieldNameSize = 11;
inline constexpr std::size_t kMaxFieldName = 10;
inline constexpr std::size_t kFieldType = 11;
inline constexpr std::size_t kFieldOffset = 12;    // uint32, FoxPro only
inline constexpr std::size_t kFieldLength = 16;
inline constexpr std::size_t kFieldDecimals = 17;  // high length byte for C

inline constexpr std::uint8_t kHeaderTerminator = 0x0D;
inline constexpr std::uint8_t kEofByte = 0x1A;

// Delete flag, first byte of each record.
inline constexpr char kLive = ' ';
inline constexpr char kDeleted = '*';

inline constexpr std::size_t kMaxRecordLength = 65535;
inline constexpr std::size_t kMaxHeaderLength = 65535;

}  // namespace torva::xbase::dbf
