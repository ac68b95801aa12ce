// One run of the readout import: its open tables, its settings and the
// state the ELZAB and Posnet readers share. Used only by the import's own
// modules (readout_import.cpp, readout_posnet.cpp).
#pragma once

#include "core/decimal.h"
#include "core/unit_of_work.h"
#include "sales/customer_cards.h"
#include "sales/readout_import.h"
#include "sales/readout_marker.h"
#include "sales/register_days.h"
#include "sys/clock.h"
#include "sys/share.h"
#include "xbase/table.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace torva::sales::detail {

using core::Decimal;

// An open table of the run with its field numbers looked up once.
struct Tab {
    xbase::Table* t = nullptr;
    std::string alias;
    std::map<std::string, int, std::less<>> pola;

    int pole(std::string_view nazwa);
    std::string tekst(std::string_view nazwa);
    Decimal liczba(std::string_view nazwa);
    void ustaw(std::string_view nazwa, std::string_view wartosc);
    // False (the field left as it was) when the value does not fit.
    bool ustaw(std::string_view nazwa, Decimal wartosc);
    // The same by the field's number (pole(); -1: the table has no such
    // field), for the paths run once a line.
    std::string_view surowe(int i) const { return i < 0 ? std::string_view() : t->raw(i); }
    Decimal liczba(int i) const;
    void ustaw(int i, std::string_view wartosc) {
        if (i >= 0) t->set_text(i, wartosc);
    }
    bool ustaw(int i, Decimal wartosc);
};

// The fields of the history, the goods cards and the turnover that storing
// a line writes, by number.
struct PolaHistorii {
    int ILOSC, CENA, KASA, PARAGON, DATA, POZYCJA, VAT, GODZINA, FISKALNY, WARTOSC, RABAT, BEZ_RABATU, KOD, PLU,
        PUNKTY, STER;
    explicit PolaHistorii(Tab& t);
};
struct PolaKarty {
    int KOD, KOD_KASA, CENA_Z, RODZAJT, PUNKTY, ILOSCK2, CENA_KASA;
    explicit PolaKarty(Tab& t);
};
struct PolaObrotu {
    int KOD, DATA, RO, TRESC, CENA_D, CENA_Z, DOWOD, VAT, ILOSC, ROZNICA, KOD_K;
    explicit PolaObrotu(Tab& t);
};

// Field k (1-based) of a "$" line: the text between "$" (or the (k-1)-th
// TAB) and the next TAB; empty beyond the last field.
std::string_view ELEMENT(std::string_view linia, int k);

// A line's fields as ELEMENT gives them, found in one pass over the line
// rather than one pass from its start for each field.
class Pola {
public:
    explicit Pola(std::string_view linia) : linia_(linia) {
        if (linia.empty()) return;
        std::size_t od = 1;
        while (n_ < kPola && od <= linia.size()) {
            const std::size_t tab = linia.find('\t', od);
            p_[n_++] = linia.substr(od, tab == std::string_view::npos ? std::string_view::npos : tab - od);
            if (tab == std::string_view::npos) break;
            od = tab + 1;
        }
    }
    std::string_view operator()(int k) const {
        if (k >= 1 && k <= n_) return p_[static_cast<std::size_t>(k - 1)];
        return n_ < kPola ? std::string_view() : ELEMENT(linia_, k);
    }

private:
    static constexpr int kPola = 16;
    std::string_view linia_;
    std::array<std::string_view, kPola> p_{};
    int n_ = 0;
};
// A field read as a whole number (blanks around it ignored; 0 when it is none).
std::int64_t calkowita(std::string_view pole);
// A field read as a decimal ("1.500", "2"); 0 when it is none.
Decimal dziesietna(std::string_view pole);
// Does the number fit the numeric field `pole` of the table (always for no field)?
bool miesci_w_polu(const xbase::Table& t, int pole, const Decimal& wartosc);

// Quiet record work, each waiting up to 5 s: locks the current record;
// appends a blank record, current and locked (straight on a table held as a
// whole, else under the append semaphore of record 1); writes the record and
// releases its lock (a table held as a whole keeps its lock).
bool zablokuj(xbase::Table& t);
bool dopisz_rekord(xbase::Table& t);
void zwolnij_rekord(xbase::Table& t);
// Writes the record now; a table held as a whole keeps it (and its keys)
// for the run's next commit point (Przebieg::zatwierdz).
void zapisz_rekord(xbase::Table& t);

// A Posnet receipt's entry, gathered until the receipt's end record.
struct WpisPosnet {
    bool opakowanie = false;
    std::string numer;  // goods number right-aligned to 5
    std::int64_t vat = 0;
    Decimal cena{0, 2}, ilosc{0, 3}, wartosc{0, 2}, cena_karty{0, 2};
    std::string linia;  // the file's line, for the log
};

struct Kasa {
    int numer = 0;
    char sigma = ' ';  // 'P' Posnet, '+' ELZAB with the card record after the lines
};

// A receipt line on its way into the history.
struct LiniaParagonu {
    std::string data, godzina, paragon, fiskalny, vat;
    char kasa = '1';
    int pozycja = 0;
    std::string numer_towaru;  // right-aligned to 5
    Decimal ilosc{0, 3}, wartosc{0, 2}, rabat{0, 2}, bez_rabatu{0, 2};
    Decimal cena{0, 2};        // Posnet: the price worked out beforehand
    bool opakowanie = false;   // Posnet packaging entry
};

// The entries of a Posnet receipt gathered up to its end record: goods (10),
// packaging (0, 1; 1 a return) and the receipt's discounts (21 to 23, with
// the customer card's number).
struct ZbieraczPosnet {
    std::vector<WpisPosnet> lista;
    Decimal suma_rabatow{0, 2};
    std::string numer_karty;
    // False when the line is of another type.
    bool dodaj(std::string_view linia, int typ);
    void wyczysc();
};
// A Posnet line's type (field 2).
int typ_posnet(std::string_view linia);

// A Posnet receipt assembled at its end record as the import stores it.
struct ParagonPosnet {
    std::string data, godzina, paragon, fiskalny;
    bool znany = false;  // the history holds lines of date + register + receipt
    // The goods numbers of the receipt that no goods card has, with their lines.
    std::vector<std::pair<std::string, std::string>> bez_karty;
    std::vector<LiniaParagonu> linie;  // goods entries first, then packaging
    Decimal rabat{0, 2};               // the receipt's discount total
};

// Forward reading of [od, do_) of a file, line by line (without the line end).
// A line longer than kNajdluzszaLinia is given as an empty line with
// za_dluga() set; its start and length say which it was.
class CzytnikNaprzod {
public:
    CzytnikNaprzod(const sys::File& f, std::uint64_t od, std::uint64_t do_)
        : f_(f), pozycja_(od), koniec_(do_), poczatek_(od) {}
    // The next line and the offset after its line end.
    bool nastepna(std::string_view& linia, std::uint64_t& po);
    bool za_dluga() const { return za_dluga_; }
    // The first bytes of the over-long line and its whole length.
    const std::string& poczatek_za_dlugiej() const { return poczatek_dlugiej_; }
    std::uint64_t dlugosc_za_dlugiej() const { return dlugosc_dlugiej_; }

private:
    const sys::File& f_;
    std::uint64_t pozycja_, koniec_;
    std::string bufor_;
    std::size_t w_ = 0;
    std::uint64_t poczatek_;  // offset of bufor_[0]
    bool pomijana_ = false;   // inside an over-long line: its bytes are dropped
    bool za_dluga_ = false;
    std::string poczatek_dlugiej_;
    std::uint64_t dlugosc_dlugiej_ = 0;
};

// Why a record line cannot be stored (Mazovia text), nothing when it can.
// ELZAB: the kind (field 1) must be a number; a receipt line (kind 0, 1)
// needs a real date "yy-mm-dd", a time "hh:mm", a VAT index 1 to 7, a goods
// number of up to 5 digits and numbers in its quantity and values.
std::optional<std::string> blad_linii_elzab(std::string_view linia);
std::optional<std::string> blad_linii_elzab(const Pola& pole);
// Posnet: the type (field 2) must be a number; a goods line (10) needs a
// goods number, a VAT index 0 to 6 and numbers in its price, quantity and
// value; a packaging line (0, 1) a goods number, quantity and value; an end
// of receipt (17, 19) a real date and time.
std::optional<std::string> blad_linii_posnet(std::string_view linia);

class Przebieg {
public:
    Przebieg(std::string sklep, bool panel, int wiersz_listy, const OpcjeKorvela* korvel = nullptr);
    ~Przebieg();
    WynikOdczytu wykonaj();

    // --- shared by both families -------------------------------------------
    std::filesystem::path katalog_sklepu() const;
    void uwaga(int kasa, std::string_view tekst, std::string_view linia);
    // The new lines of a register's file read in this run, and those of them
    // that were record lines the checks let through.
    struct Uzytecznosc {
        std::uint64_t linie = 0, dobre = 0;
    };
    // Said in the log: an over-long line passed over; a file whose new
    // lines held not one usable record line.
    void za_dluga_linia(int kasa, const CzytnikNaprzod& czytnik);
    void bez_dobrej_linii(int kasa, const Uzytecznosc& u);
    // Receipt number and fiscal number as stored.
    static std::string paragon_tekst(std::int64_t numer);
    static std::string fiskalny_tekst(std::string_view pole);
    // The time of the first stored line of date + register + receipt, when
    // there is one.
    std::optional<std::string> czas_paragonu(const std::string& klucz3);
    bool w_historii(const std::string& klucz);
    // Stores the line; the history record stays current. Nothing when it
    // was not stored (a field that does not fit; said in the log).
    std::optional<std::uint32_t> zapisz_linie(const LiniaParagonu& l, bool nowy_paragon, int kasa_nr);
    void rabat_linii(std::uint32_t rekord);
    void cofnij_rabat(std::uint32_t rekord);
    void karta_linii(std::uint32_t rekord, bool licz_klienta, const std::string& numer, int rabat_pr);
    // The hourly sums of the dates touched since the last commit point
    // worked out again from the history.
    void POL_GODZINY();
    std::string etykieta_vat(std::size_t i) const;  // the i-th label (1-based), or the VAT table's first
    void postep(std::uint64_t zrobione, std::uint64_t razem);
    void ramka(int kasa);
    void koniec_ramki();
    // The goods cards and the turnover held as whole files, when they can be.
    void wez_calosci();
    void pusc_calosci();
    // A turnover row changed: its item's running stock is worked out again
    // from that row on at the next commit point, once per item.
    void do_przeliczenia(const std::string& kod, const std::string& data, std::uint32_t rekord);
    void przelicz_stany();
    // A commit point: the running stock of the items changed, then every
    // table held as a whole written with its keys.
    void zatwierdz();

    // --- the import's units of work ----------------------------------------
    // The new lines of one register's file, up to 100,000 of them, are one
    // unit (core/unit_of_work.h), undone whole when the run dies: the next
    // run resumes after the marker, which the unit gives back too, and
    // stores those lines again, each with its stock and turnover once. Its
    // commit points (every 20,000 lines) write what the run gathered; a
    // file's bytes are kept in the journal once per unit, and the tables
    // reach the disk once, at its end. The
    // unit holds every table it writes whole: the history, the hours, the
    // goods cards and the turnover (KORVEL's staged turnover instead) from
    // its start, the card, discount, points and fiscal-report tables from
    // their first write in it (trzymaj). A table another station keeps
    // longer than 5 s stops the run at the end of the unit before.
    bool zacznij_jednostke(const std::filesystem::path& plik_odczytu);
    // The end of the register's unit: the recount, the hours, the marker, the
    // tables written and on disk, the journal gone, the holds let go.
    void zakoncz_jednostke(const std::filesystem::path& plik_odczytu, const Znacznik* znacznik);
    // The table held whole and covered by the unit before its first write in
    // it; false (the run stops, the unit undone) when it stays held elsewhere.
    // Without a unit (the receipt verification) nothing.
    bool trzymaj(Tab& t);
    bool trzymaj(xbase::Table& t, const std::string& alias);
    // The run stops here: its tables closed, the open unit undone.
    void porzuc();
    std::unique_ptr<core::Jednostka> jednostka_;
    std::set<xbase::Table*> objete_;     // covered by the open unit
    std::vector<xbase::Table*> trzymane_;  // held whole for the open unit (let go at its end)
    bool przerwany_ = false;
    bool dzwiek_ = false;                 // a date was touched: the tone at the end

    // --- the run's steps (the import and the receipt verification) -----------
    // The rate list, the registers and every table open, HISTORIA and GODZINY
    // held as whole tables; false (wynik_ says why) when something stops it.
    bool przygotuj();
    // The hourly sums of the dates touched worked out again, the holds released.
    void zakoncz();

    // --- families ----------------------------------------------------------
    void elzab(const Kasa& k);
    // An ELZAB receipt line (kind 0 or 1) as the import converts it: its date,
    // time, receipt and fiscal numbers, VAT label, sign, discount and the price
    // by the import's rule (the card's register price when it makes the value).
    LiniaParagonu linia_elzab(std::string_view linia, char kasa) { return linia_elzab(Pola(linia), kasa); }
    LiniaParagonu linia_elzab(const Pola& pole, char kasa);
    // The change of a card receipt's points into the chain's PUNKTY, then the
    // card's balances (STANY_KART).
    void punkty_karty(const std::string& numer_karty, Decimal zmiana);

    // --- receipt verification (receipt_check.cpp) ------------------------------
    // One register's readout file of one day (data_weryfikacji_) receipt by
    // receipt against the history: a receipt whose total in the file differs
    // from its stored lines gets the file's lines, the stored ones undone.
    // Returns the total of the day's receipts in the file.
    Decimal weryfikuj(const Kasa& k);
    // The receipt's stored lines replaced by `linie` when their totals differ
    // (`rabat`: a discounted receipt, `karta`: a card receipt). Returns the
    // receipt's total in the file.
    Decimal wymien_paragon(const Kasa& k, const std::vector<LiniaParagonu>& linie, bool karta,
                           const std::string& numer_karty, int rabat_pr, bool rabat);
    // The same over a Posnet register's file (Z_KASYP.<n>), its receipts
    // assembled as the import assembles them; a receipt with a goods number
    // no card has is reported and ends the reading.
    Decimal WER_PARAGONY_POSNET(const Kasa& k);
    void cofnij_linie(std::uint32_t rekord);
    void cofnij_karte(const std::string& klucz);
    std::string data_weryfikacji_;  // the day verified (its rate list); empty in the import
    void ODCZYT_PLIKOW_POSNET(std::size_t indeks);
    bool zapisz_paragon_posnet(const Kasa& k, std::string_view koniec, std::vector<WpisPosnet>& lista,
                               Decimal suma_rabatow, const std::string& numer_karty);
    // A Posnet receipt's end record: its date, time (the stored receipt's
    // when the history has it), receipt and fiscal numbers. False when its
    // date is not a valid date (the receipt is dropped with its entries).
    bool naglowek_posnet(const Kasa& k, std::string_view koniec, ParagonPosnet& p);
    // The receipt's entries as history lines: VAT label, price, positions,
    // discounts with the rounding remainder on the last goods line; entries
    // that do not fit are left out and logged. With `stop_bez_karty`, a goods
    // number no card has stops it before any line (false, p.bez_karty says which).
    bool linie_posnet(const Kasa& k, std::vector<WpisPosnet>& lista, Decimal suma_rabatow, ParagonPosnet& p,
                      bool stop_bez_karty);

    // --- the duplicate window ------------------------------------------------
    bool CZY2_POPRAWNE(std::string_view linia);

    std::string sklep_;
    bool panel_ = false;
    const OpcjeKorvela* korvel_ = nullptr;  // KORVEL's run
    int wiersz_listy_ = 0;
    WynikOdczytu wynik_;
    sys::Date dzis_;
    std::string dzis_tekst_;

    std::vector<std::string> stawki_;   // the register's rate list
    std::string pierwsza_stawka_;       // the VAT table's first label
    std::vector<Kasa> kasy_;
    std::string kadry_;
    std::deque<std::string> okno_;
    bool brak_karty_ = false;           // a Posnet register stopped at an unknown goods number
    // The goods card that linia_elzab has just sought: its number and record
    // (0: no card). Writing the line stands on it, while the card table still
    // stands there, instead of seeking again.
    std::optional<std::pair<std::string, std::uint32_t>> szukana_karta_;

    bool punkty_ = false;
    Decimal pkt_minimum_{0, 0};
    std::int64_t pkt_ilosc_ = 0, pkt_ilosc_min_ = 0;
    WzorKarty wzor_karty_;  // the chain's card pattern: the card code of PUNKTY
    std::string kolumna_sklepu_;

    Tab historia_, godziny_, karty_, karty_nr_, rabaty_, rabat_nr_, rap_fisk_, punkty_tab_, maga_, obrot_, ma_;
    std::vector<int> obszary_;          // the areas the run opened
    std::vector<xbase::Table*> calosci_;  // tables wez_calosci() holds
    std::set<std::string> daty_;        // dates touched
    // Days whose register-sales document a shop package brought, with the
    // registers it covers (see dni_sprzedazy_z_paczki): the import's lines
    // of those registers add no stock or turnover. Empty in the receipt
    // verification.
    DniPaczki dni_paczki_;
    // The day up to which the goods cards hold the register sales, as the
    // last package merged left it (data_stanu_kart): a line of an earlier
    // day leaves the card stock alone. Empty in the receipt verification.
    std::string data_kart_;
    // Items whose running stock waits for the commit point: the first
    // changed row (its date and record) up to the stocktaking date and after it.
    struct Przeliczenie {
        std::string data_do, data_po;
        std::uint32_t rekord_do = 0, rekord_po = 0;
    };
    std::unordered_map<std::string, Przeliczenie> przeliczenia_;
    std::string data_spisu_;  // the shop header's stocktaking date
    std::map<std::string, std::uint32_t> godziny_rek_;
    std::string klucz_paragonu_, czas_paragonu_;  // the last receipt looked up
    std::optional<PolaHistorii> pola_historii_;
    std::optional<PolaKarty> pola_karty_;
    std::optional<PolaObrotu> pola_obrotu_;

    // What seeks learnt inside a unit, where nobody else writes these tables:
    // a register number's goods card (0: none) and a turnover row's record,
    // by the text sought. Forgotten at every commit point (the recount of
    // the running stock writes the turnover) and at the unit's end.
    std::unordered_map<std::string, std::uint32_t> karty_rek_, obroty_rek_;
    void zapomnij_rekordy();
    // Inside a unit the quantities a line adds to a card's register sales
    // and to a turnover row it found before gather here by record, and
    // reach the records at the commit point (before the running stock is
    // worked out), one write a record instead of one a line. A quantity with
    // more decimals than its field is written at once (its rounding then
    // falls where it always did).
    std::unordered_map<std::uint32_t, Decimal> sprzedaz_kart_, ilosc_obrotow_;
    // False when the quantity is to be written now (the record's gathered
    // quantity then written first, the table left on the record).
    bool odloz(std::unordered_map<std::uint32_t, Decimal>& gdzie, Tab& t, std::uint32_t rekord, int pole,
               Decimal ilosc);
    void zapisz_odlozone();
    // The goods card of a register number (the card table's KO order): true
    // with the table on it.
    bool karta(const std::string& numer);
    // The turnover row of a key (the turnover's own order): true with the
    // table on it, remembered in the unit.
    bool wiersz_obrotu(const std::string& klucz);
    // The greatest DATA + KASA + PARAGON of the history while the run holds
    // it alone (a receipt above it has no stored line: nothing to seek).
    std::optional<std::string> historia_gorna_;
    bool historia_gorna_ustalona_ = false;
    // False when the history certainly holds no line of date + register +
    // receipt; true when it may.
    bool moze_w_historii(const std::string& klucz3);
    // The greatest DATA + KASA + PARAGON as above (empty: the history holds
    // no line), nothing when it cannot be known.
    const std::optional<std::string>& gorna_historii();

    // The progress frame of the register in hand.
    int kasa_w_toku_ = 0;
    int pasek_ = -1;
    std::optional<std::string> pod_ramka_;
};

}  // namespace torva::sales::detail
