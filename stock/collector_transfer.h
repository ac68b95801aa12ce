// ZIREZU's side of the collector transfers: programming the collectors
// (crews and goods base sent through PELDAR_U or PELDAR, or the vendor's
// own programs), the goods base for price labels, the continuous sheet
// collection started beside the sheet register, and the reading of whole
// stocktakings through ZIREZU's own line link. Every outside program starts
// with an argument vector.
#pragma once

#include <string>
#include <vector>

namespace torva::stock {

// Collector preparation for the current shop and stocktaking date rs().DT:
// choice 1 programs the collectors, choice 2 reads the collected sheets.
// False in every case.
bool DO_INWENTARYZATORA(bool nieuzywany, int wybor);

// Enter on terminal `n` of the terminal list: crews, then the goods base.
void KTORY_TERMINAL(int n);

// Reads the sheets of the collectors through ZIREZU's own line link and
// joins each read; with `powtarzaj` it waits for the next read until F10
// or Esc. True when a read was joined.
bool ODCZYTAJ_TERMINAL(bool powtarzaj);

// The goods base for a collector used for price labels and receipts.
void KOLEKTOR_DO_PRZYJEC();

// The collector program's command of task 1 (crews), 3 (goods base) or 5
// (free data fetch): the program, the task, the code-page type, the
// directory argument ("SYSTEM_SKLEP" for task 5 and for an empty shop
// directory).
std::vector<std::string> polecenie_kolektora(int zadanie);

// The continuous sheet collection of task 2 for the stocktaking `data`.
std::vector<std::string> polecenie_zbierania(const std::string& data);

// Installs the collector transfers into BILANS.
void zainstaluj_przekazania_kolektorow();

}  // namespace torva::stock
