// The register maker's command-line tools, simulated: one model behind every
// tool name. A tool is started with the one argument
// "in;[out;]SERWKONF.TXT" (or SERWK_P.TXT); the service configuration names
// the device list (KONFIG.TXT) and the report file. The devices' state lives
// in files of their own under <shop>/SIM_KASY/ (the shop directory is the
// one that holds the device list):
//   KASA<n>.TOW   goods records, "$" lines as the tools take them (field 1 the
//                 code, "$12" and "$00012" being one code)
//   KASA<n>.BAR   additional barcodes "$code\tbarcode" (ZDBARKOD adds, KDBARKOD
//                 deletes a barcode, or every barcode of a code of up to 5
//                 digits, KDBARMAX deletes all)
//   KASA<n>.BUF   the sales buffer, lines as the sales read writes them
//   KASA<n>.REK   fiscal daily records, "$" lines (field 2 = 1, 4 "yy?mm?dd", 6-12 amounts):
//                 REKORMAX gives them all (result 45 when there is none),
//                 ONRREKOR their count, ODANEREK the one asked ("$n", from 1)
//   KASA<n>.OBR   the day's turnover line "$sales\tdiscounts\tsurcharges" in grosze
//   KASA<n>.HAS   the register modem's password set by MODHASLO; from then on
//                 every tool for the device whose device-list line carries
//                 another password answers 39 (no authorisation)
//   KASA<n>.<TOOL> the "$" lines of the last run of a settings tool (ZJEDNOST,
//                 ZDKBAJTY, MODILDZW, MODHASLO, KSPROP, ZNRKASY, ZBAJTY,
//                 KSPRAWDZ, and ZKARTRAB: the customer-card definition the
//                 register holds); ZBPTOWAR replaces KASA<n>.TOW whole
//   WYWOLANIA     how many times each tool ran ("TOOL n" lines)
//
// A scenario file (TORVA_SIM_NARZEDZIA, else SIM_NARZEDZIA.TXT in the working
// directory) changes single calls; lines "TOOL CALL WHAT", CALL the tool's
// call number (1 = first), a range "N-M" of calls or "*", WHAT one of:
//   kod=N        the report's result code
//   czekaj=MS    the tool works that long before it answers
//   czekaj_na=F  the tool works until a file F is in the working directory
//                (a test's word), or the directory is gone
//   zawies       the tool never ends
//   bez_danych   the output holds the header but no "$" line
//   zajeta       OSTATUS: the printer is busy ("$17" with field 2 "1")
//   otwarty      ONRPARAG: a receipt is open ("$1")
//   niezapisany  ZTOWAR, ZCTOWAR, KTOWAR: the report says 0 but the device
//                keeps what it had (a write lost on the line)
//   porcje=N     the output is written N bytes at a time, 30 ms apart (a
//                line may be cut between two writes)
//   umiera       the tool ends after its output, without a report
//   zawies_przed_raportem  the tool writes its output and never ends
//   wyjscie=N    the tool ends with exit status N after a whole run
//   zabity       the tool is killed (SIGKILL) after its output, before its report
//   raport=pusty an empty report; raport=bez_kodu a report without a result line
//   raport_mb=N  the report followed by N MB of lines
//   bez_wyjscia  the output file is not written at all (what was there stays)
// What a real tool refuses in its input before it touches a register or
// price checker (slots 1-5, 8, 9), with the tools' numbers, nothing written:
// a "$" record with another field count (ZTOWAR 10, ZCTOWAR 2 or 10,
// ZDBARKOD 2, KTOWAR and OTOWAR 1) 10 when short, 11 when long; a goods
// number that is not a positive number 105; a name with a byte outside
// printable ASCII and the Polish letters of code page 852 102; on a
// register, a rate index outside its rates 103 (KASA<n>.VAT lists them as
// "label:label:...", an empty label an unset rate; without it seven rates).
// TOWARMAX gives every goods record, ODBARKOD every additional barcode.
//
// What the readers rely on: output files begin "#" + device, "#", "#"; the
// report, written last, is a header line "#<device>\tCOM..\t\t\t<time>\t<tool>\t<version>",
// the line "#" + code + TAB + text and an identification line. Devices carry
// the numbers of the link-quality reports: slots 1-5 as 1-5, scales 6 and 7
// as 21 and 22, price checkers 8 and 9 as 11 and 12.
#pragma once

#include <string>

namespace torva::sim {

// Runs one tool (its name as started, with or without ".EXE") with its
// argument in the current directory; returns the process exit status.
int uruchom_narzedzie(const std::string& narzedzie, const std::string& argument);

// The device number of a slot in the reports.
int numer_urzadzenia(int slot);

}  // namespace torva::sim
