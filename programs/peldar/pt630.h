// The PT630 terminal's wire protocol (PELDAR_U).
//
// The PC is the master: it wakes the terminal with "A", sends one framed
// request and reads the terminal's one-byte answer (0x06 = yes) or its data
// block.
//
// Frame sent by the PC: 02 1B <text> C1 C2 C1h, where every text byte of 0x80
// or above travels as a blank and, with
//   S = (0x1B + sum of the text bytes + text length + 0xC2) mod 256,
//   C1 = 0x40 + S / 16, C2 = 0x40 + S % 16.
//
// Data block from the terminal: 3 header bytes (the third is the record kind,
// "Z" for the last record), the data, 3 trailing bytes of which the last is
// 0x03. In the data "\" + b stands for the byte b + 128 (mod 256).
#pragma once

#include "programs/peldar/session.h"

#include <string>
#include <string_view>

namespace torva::peldar {

inline constexpr char kPt630Ack = 0x06;
inline constexpr char kPt630BlockEnd = 0x03;
inline constexpr std::size_t kPt630BlockRoom = 300;  // receive buffer of one block
inline constexpr int kPt630Tries = 15;               // tries of one frame

std::string ZBUDUJ_RAMKE_U(std::string_view text);
std::string DEKODUJ_DANE_U(std::string_view data);

// Wakes the terminal: writes "A" and reads one byte, which is ignored.
void OBUDZ_KOLEKTOR_U(Session& s);

// Sends the team file (task 1) or the goods base (task 3); false on failure
// (the failure note is then left).
bool WYSLIJ_PLIK_U(Session& s);

// Fetches the terminal's file `name` into the data file; with `erase` the
// file is erased on the terminal afterwards. Runs `s.sheet_received` after a
// complete file. True when the whole file arrived.
bool ODBIERZ_PLIK_U(Session& s, std::string_view name, bool erase);

}  // namespace torva::peldar
