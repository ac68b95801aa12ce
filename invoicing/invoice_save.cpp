/*
 * Saves an invoice, either a VAT invoice ('V') or a simplified one ('P'), and answers the
 * questions asked before a save. FAKTURY_ZAPISZ first locks the tables with trzymaj_tabele, then
 * runs every write inside one unit from zapisz_jako_jednostke, in this order: the old lines are
 * voided on a repeat save, then the SPRZEDAZ lines, the NUMERY_P receipts, the FAKTURY header, the
 * NUMERY counter and the HISTORIA marks. zbuduj_pozycje turns receipt lines into invoice lines
 * from the goods file. faktura_paragonow says whether the receipts already have another invoice.
 * zapisana_faktura finds a saved header by kind, number and year.
 */
#include "invoicing/invoice_save.h"

#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/text_helpers.h"
#include "core/unit_of_work.h"
#include "sales/day_summary.h"
#include "sales/goods_lookup.h"
#include "sys/fault.h"
#include "xbase/table.h"

#include <algorithm>
#include <stdexcept>

namespace torva::invoicing {

using core::ALLTRIM;
using core::Decimal;
using core::ustaw_pole;

namespace {

xbase::Table* tabela(std::string_view alias) { return core::obszary().table(alias); }

void punkt(std::string_view nazwa, const xbase::Table& t) { sys::fault_point(nazwa, t.path()); }

// Marks "*" the rows of the kind, number and year (and register) in a table
// ordered by SP_NUMER: they drop out of the invoice.
void uniewaznij(xbase::Table& t, char rodzaj, const std::string& numer, int rok, const std::string& kasa,
                bool z_kasa) {
    const int fn = t.field_index("NUMER");
    const int fv = t.field_index("CZY_V");
    const int fk = t.field_index("KASA");
    const int fd = t.field_index("DATA");
    const int fr = t.field_index("ROK");
    const std::string n = core::pad_right(numer, 10);
    for (std::uint32_t i = 1, ile = t.record_count(); i <= ile; ++i) {
        t.go(i);
        if (t.deleted() || t.text(fv) != std::string(1, rodzaj) || t.text(fn) != n) continue;
        // The year comes from ROK when that field exists, else from the first four characters of
        // the DATA text.
        const std::string r = fr >= 0 ? t.text(fr) : t.text(fd).substr(0, 4);
        if (r != std::to_string(rok)) continue;
        if (z_kasa && fk >= 0 && ALLTRIM(t.text(fk)) != ALLTRIM(kasa)) continue;
        t.set_text(fn, "*" + n.substr(0, 9));
    }
}

// The header's F_DATA key part: date, kind, the number's key, register.
bool ten_naglowek(const xbase::Table& t, const Faktura& f) {
    // The register counts only for a simplified invoice, because several registers can issue the
    // same number.
    return ALLTRIM(core::pole(t, "CZY_V")) == std::string(1, f.rodzaj) &&
           core::pole(t, "DATA") == f.data.text() &&
           core::USTAW_(core::pole(t, "NUMER"), std::string(1, f.rodzaj)) ==
               core::USTAW_(f.numer, std::string(1, f.rodzaj)) &&
           (f.rodzaj != 'P' || ALLTRIM(core::pole(t, "KASA")) == ALLTRIM(f.kasa));
}

// The header of the invoice: by F_DATA when the tag is there, else by a walk.
std::uint32_t znajdz_naglowek(xbase::Table& t, const Faktura& f) {
    const std::string rodzaj(1, f.rodzaj);
    // The seek key is the date text, the kind, then the number passed through USTAW_. Keys that
    // share this prefix are checked one by one against the full match; 0 means no live header
    // matched.
    if (t.set_order("F_DATA")) {
        const std::string klucz = f.data.text() + rodzaj + core::USTAW_(f.numer, rodzaj);
        t.seek(klucz, true);
        for (; !t.eof() && t.current_key().compare(0, klucz.size(), klucz) == 0; t.skip())
            if (!t.deleted() && ten_naglowek(t, f)) return t.recno();
        return 0;
    }
    for (std::uint32_t i = 1, ile = t.record_count(); i <= ile; ++i) {
        t.go(i);
        if (!t.deleted() && ten_naglowek(t, f)) return i;
    }
    return 0;
}

// `fp`: the FP mark of a new header (sales::nowa_faktura_fp); nothing for a
// header saved again, which keeps its mark.
void zapisz_naglowek(xbase::Table& t, const Faktura& f, std::optional<bool> fp) {
    ustaw_pole(t, "RAZEM", f.razem());
    ustaw_pole(t, "DATA", f.data.text());
    ustaw_pole(t, "ODBIORCA", static_cast<std::int64_t>(f.odbiorca));
    ustaw_pole(t, "NUMER", f.numer);
    ustaw_pole(t, "POZA_VAT", f.poza_vat);
    // The four rated slots fill their net and VAT columns in order, while the zero-rated and
    // exempt columns take gross amounts.
    const char* kwoty[] = {"KWOTA_22", "KWOTA_7", "KWOTA_3", "KWOTA_12"};
    const char* vaty[] = {"VAT_22", "VAT_7", "VAT_3", "VAT_12"};
    for (int s = 0; s < 4; ++s) {
        ustaw_pole(t, kwoty[s], f.sloty.netto(s, f.tab));
        ustaw_pole(t, vaty[s], f.sloty.vat(s, f.tab));
    }
    ustaw_pole(t, "KWOTA_0", f.sloty.brutto[kZero]);
    ustaw_pole(t, "KWOTA_ZW", f.sloty.brutto[kZwolniona]);
    ustaw_pole(t, "CZY_V", std::string(1, f.rodzaj));
    ustaw_pole(t, "SPOSOB", static_cast<std::int64_t>(f.sposob));
    // FP: its receipts' day's individual sales hold the sale; the registers
    // do not add it again.
    if (fp && t.field_index("DOD_JPK") >= 0) {
        // Padding to kZnakFp + 1 makes the byte at kZnakFp exist even in a short or empty field.
        // Clearing the two bytes before it needs kZnakFp to be at least 2.
        std::string jpk = core::pad_right(core::pole(t, "DOD_JPK"), sales::kZnakFp + 1);
        if (*fp) jpk[sales::kZnakFp - 2] = jpk[sales::kZnakFp - 1] = ' ';  // RO, WEW exclude it
        jpk[sales::kZnakFp] = *fp ? 'X' : ' ';
        ustaw_pole(t, "DOD_JPK", jpk);
    }
    // A simplified invoice is paid at sale, so its due date and payment date are both the sale
    // date, and the function returns before the deferred-payment fields.
    if (f.rodzaj == 'P') {
        ustaw_pole(t, "TERMIN", f.data.text());
        ustaw_pole(t, "ZAPLATA", f.data.text());
        ustaw_pole(t, "KASA", f.kasa);
        ustaw_pole(t, "NUMER_I", f.numer_i);
        ustaw_pole(t, "LACZNIE", " ");
        return;
    }
    // With no explicit due date it is the sale date plus `dni` days, for example plus 14 when dni
    // is 14.
    ustaw_pole(t, "TERMIN", (f.termin.empty() ? f.data.plus_days(f.dni) : f.termin).text());
    // The payment date is filled only when sposob is 1 with zero days; otherwise the field gets
    // eight blanks, an empty date.
    ustaw_pole(t, "ZAPLATA", f.sposob == 1 && f.dni == 0 ? f.data.text() : std::string(8, ' '));
    ustaw_pole(t, "LACZNIE", f.laczone ? "*" : " ");
}

// The fields of a SPRZEDAZ line by their numbers (-1: not in the table).
class Pola {
public:
    // The enumerators index both the names and nr_, so their order must match nazwy; kIle is the
    // count, 17.
    enum : int {
        kNazwa, kRodzajt, kSww, kPkwiu, kCena, kIlosc, kVat, kOdbiorca, kJednostka,
        kNumer, kData, kKod, kJakiDowod, kCzyV, kJakaCena, kRabat, kKasa, kIle
    };
    explicit Pola(const xbase::Table& t) {
        static const char* const nazwy[kIle] = {"NAZWA", "RODZAJT",    "SWW",   "PKWIU",     "CENA",  "ILOSC",
                                                "VAT",   "ODBIORCA",   "JEDNOSTKA", "NUMER", "DATA",  "KOD",
                                                "JAKI_DOWOD", "CZY_V", "JAKA_CENA", "RABAT", "KASA"};
        for (int i = 0; i < kIle; ++i) nr_[i] = t.field_index(nazwy[i]);
    }
    // A field the table lacks (-1) is skipped, so a table without KASA, for example, still takes
    // the line.
    void tekst(xbase::Table& t, int p, std::string_view w) const {
        if (nr_[p] >= 0) t.set_text(nr_[p], w);
    }
    void liczba(xbase::Table& t, int p, Decimal w) const {
        if (nr_[p] >= 0) w.to_field(t, nr_[p]);
    }

private:
    int nr_[kIle];
};

// The receipt lines' marks in HISTORIA (held whole by the unit): each
// record once, front to back, the marks' bytes made once for all of them.
// No tag holds the marked fields, so the records' keys stay as they are.
void oznacz_paragony(xbase::Table& h, const Faktura& f) {
    // Sorting and removing duplicates means a record listed twice is marked once, and records are
    // visited in file order. Out-of-range numbers are skipped.
    std::vector<std::uint32_t> rekordy = f.rekordy;
    std::sort(rekordy.begin(), rekordy.end());
    rekordy.erase(std::unique(rekordy.begin(), rekordy.end()), rekordy.end());
    const std::uint32_t ile = h.record_count();
    std::vector<std::pair<int, std::string>> znaki;  // field, bytes
    for (std::uint32_t r : rekordy) {
        if (r < 1 || r > ile) continue;
        h.go(r);
        // Only the first valid record goes through ustaw_pole. Its resulting raw bytes are kept
        // and copied as they stand to every later record.
        if (znaki.empty()) {
            ustaw_pole(h, "NUMER_FA", f.numer);
            ustaw_pole(h, "DATA_FA", f.data.text());
            ustaw_pole(h, "ODBIORCA", static_cast<std::int64_t>(f.odbiorca));
            ustaw_pole(h, "CZY_V", std::string(1, f.rodzaj));
            for (const char* nazwa : {"NUMER_FA", "DATA_FA", "ODBIORCA", "CZY_V"})
                if (const int i = h.field_index(nazwa); i >= 0) znaki.emplace_back(i, std::string(h.raw(i)));
        } else {
            for (const auto& [pole, bajty] : znaki) h.set_raw(pole, bajty);
        }
        punkt("faktura:znacznik", h);
    }
}

}  // namespace

// Locks each alias in turn through CHRON_DBF, within `sekundy`. A table that is already
// file-locked is skipped and is not released later. A missing alias or a failed lock stops the
// walk and releases only the tables this call took. The previously selected work area is selected
// again in every case.
bool trzymaj_tabele(const std::vector<std::string>& aliasy, double sekundy) {
    std::vector<std::string> trzymane;
    auto& wa = core::obszary();
    const int przed = wa.selected();
    bool ok = true;
    for (const std::string& a : aliasy) {
        xbase::Table* t = tabela(a);
        if (!t) {
            ok = false;
            break;
        }
        if (t->file_locked()) continue;
        wa.select(a);
        if (!core::CHRON_DBF(sekundy)) {
            ok = false;
            break;
        }
        trzymane.push_back(a);
    }
    if (!ok)
        for (const std::string& a : trzymane) tabela(a)->unlock_all();
    wa.select(przed);
    return ok;
}

void zapisz_jako_jednostke(const std::vector<std::string>& aliasy, const std::filesystem::path& katalog,
                           std::string_view nazwa, std::string_view dane, const std::function<void()>& zapis) {
    // Each table is taken into the unit before `zapis` runs. On success the tables are committed
    // first, then the unit is ended, then the tables are unlocked.
    auto j = core::Jednostka::zacznij(katalog, nazwa, dane);
    for (const std::string& a : aliasy) j->obejmij(*tabela(a));
    try {
        zapis();
        for (const std::string& a : aliasy) tabela(a)->commit();
    } catch (...) {
        // A failed write: the unit gives back what it wrote while its tables
        // still hold their locks (what they held unwritten is dropped), then
        // the tables go. The first error is the one told.
        j.reset();
        for (const std::string& a : aliasy) core::obszary().close_logged(a);
        throw;
    }
    j->zakoncz();
    for (const std::string& a : aliasy) core::ODBLOK(a);
}

// Lines marked as excluded are skipped. When the line's HISTORIA record is in range, its KOD
// replaces the line's own code.
Pozycje zbuduj_pozycje(const std::vector<LiniaParagonu>& linie, bool sumuj, bool rabat, const core::TabVatu& tab) {
    Pozycje out;
    xbase::Table* h = tabela("HISTORIA");
    xbase::Table* ma = tabela(core::rs().KARTOTEKA);
    for (const LiniaParagonu& l : linie) {
        if (l.wylaczona) continue;
        std::string kod = l.kod;
        if (h && l.rekord >= 1 && l.rekord <= h->record_count()) {
            h->go(l.rekord);
            kod = ALLTRIM(core::pole(*h, "KOD"));
        }
        // The first code missing from the goods file ends the build. `brak` holds that line with
        // the looked-up code, and the list of lines comes back empty.
        if (!ma || !sales::SZUKAJ_W_MA(kod)) {
            out.brak = l;
            out.brak->kod = kod;
            out.pozycje.clear();
            return out;
        }
        const std::string kod_kasy = ALLTRIM(core::pole(*ma, "KOD_KASA"));
        // When summing, lines with the same register code and price are merged: 2 + 3 pieces at
        // 1.50 become one line of 5. Discounts are added only when `rabat` is set.
        if (sumuj) {
            bool dolaczona = false;
            for (PozycjaFaktury& p : out.pozycje)
                if (p.kod == kod_kasy && p.cena == l.cena) {
                    p.ilosc += l.ilosc;
                    if (rabat) p.rabat += l.rabat;
                    dolaczona = true;
                    break;
                }
            if (dolaczona) continue;
        }
        PozycjaFaktury p;
        p.nazwa = ALLTRIM(core::pole(*ma, "NAZWA"));
        p.rodzajt = core::pole(*ma, "RODZAJT");
        p.jednostka = ALLTRIM(core::pole(*ma, "JEDNOSTKA"));
        p.kod = kod_kasy;
        // The rate is read from the field that the rate table names, and from VAT when it names
        // none.
        p.vat = ALLTRIM(core::pole(*ma, tab.pole.empty() ? "VAT" : tab.pole));
        p.sww = ALLTRIM(core::pole(*ma, "SWW"));
        p.pkwiu = ALLTRIM(core::pole(*ma, "PKWIU"));
        p.cena = l.cena;
        p.ilosc = l.ilosc;
        if (rabat) p.rabat = l.rabat;
        // A line counts as packaging when RODZAJT is "O" in either case.
        p.opakowanie = p.rodzajt == "O" || p.rodzajt == "o";
        out.pozycje.push_back(std::move(p));
    }
    return out;
}

// Keeps the first part of the receipt text up to " (" and pads it with zeros on the left to four
// characters, so "12 (A)" gives "0012". Longer numbers stay as they are.
std::string fiskalny_paragonu(const std::string& paragon) {
    std::string f = ALLTRIM(core::CZESC(paragon, 1));
    f = ALLTRIM(f.substr(0, f.find(" (")));
    if (f.size() < 4) f.insert(0, 4 - f.size(), '0');
    return f;
}

std::optional<std::string> faktura_paragonow(const std::vector<std::uint32_t>& rekordy,
                                             const std::vector<std::string>& paragony, char rodzaj,
                                             std::string_view numer) {
    const std::string wlasny = ALLTRIM(numer);
    // A VAT invoice: its number on the receipts' lines.
    xbase::Table* h = tabela("HISTORIA");
    // This pass runs only when HISTORIA has NUMER_FA. Without a CZY_V field every mark counts as
    // kind V.
    if (const int fn = h ? h->field_index("NUMER_FA") : -1; fn >= 0) {
        const int fv = h->field_index("CZY_V");
        const std::uint32_t byl = h->recno(), ile = h->record_count();
        std::optional<std::string> w;
        for (std::uint32_t r : rekordy) {
            if (r < 1 || r > ile) continue;
            h->go(r);
            const std::string_view n = core::przyciete(h->raw(fn));
            const std::string_view v = fv >= 0 ? core::przyciete(h->raw(fv)) : std::string_view("V");
            // A blank mark, or this same invoice's own kind and number, is not another invoice.
            // The first other mark found is reported, and the HISTORIA position is restored
            // afterwards.
            if (n.empty() || (v.size() == 1 && v[0] == rodzaj && n == wlasny)) continue;
            w = (v == "P" ? "F-RA UPR. " : "F-RA VAT ") + std::string(n);
            break;
        }
        if (byl >= 1 && byl <= h->record_count()) h->go(byl);
        if (w) return w;
    }
    // A simplified invoice: no mark on the lines; its header names the
    // receipt's date, register and fiscal number.
    xbase::Table* t = tabela("FAKTURY");
    if (!t || paragony.empty()) return std::nullopt;
    const int fv = t->field_index("CZY_V"), fn = t->field_index("NUMER"), fd = t->field_index("DATA"),
              fk = t->field_index("KASA");
    if (fv < 0) return std::nullopt;
    auto pole = [&](int f) { return f < 0 ? std::string() : t->text(f); };
    struct Paragon {
        std::string data, kasa, fiskalny;
    };
    std::vector<Paragon> szukane;
    for (const std::string& p : paragony)
        szukane.push_back({core::CZESC(p, 2), ALLTRIM(core::CZESC(p, 3)), fiskalny_paragonu(p)});
    // The current record: a live simplified invoice, not this one, of one
    // of the receipts.
    auto jednego_z_paragonow = [&]() -> std::optional<std::string> {
        // A header matches when it is a live 'P' header with another number. Its number must also
        // have the fiscal number before the '/', and it must share the receipt's date and
        // register. A number without '/' never matches.
        if (t->deleted() || t->text(fv) != "P") return std::nullopt;
        const std::string n = ALLTRIM(pole(fn));
        if (rodzaj == 'P' && n == wlasny) return std::nullopt;
        const std::size_t kreska = n.find('/');
        if (kreska == std::string::npos) return std::nullopt;
        const std::string data = pole(fd), kasa = ALLTRIM(pole(fk));
        for (const Paragon& p : szukane)
            if (data == p.data && kasa == p.kasa && n.compare(0, kreska, p.fiskalny) == 0)
                return "F-RA UPR. " + n;
        return std::nullopt;
    };
    // By F_DATA only the simplified invoices of the receipts' days are
    // read (DTOS of the date, then the kind); the first in the file's order
    // is told, as a walk tells it.
    std::vector<std::uint32_t> rekordy_dni;
    std::vector<std::string> dni;
    // Each distinct receipt day is scanned once.
    for (const Paragon& p : szukane)
        if (std::find(dni.begin(), dni.end(), p.data) == dni.end()) dni.push_back(p.data);
    bool wg_klucza = true;
    for (const std::string& d : dni) {
        if (d.size() != 8) continue;  // no date the field holds
        const std::string klucz = d + "P";
        // If any day cannot be scanned by F_DATA, the key path is dropped and the whole file is
        // walked.
        wg_klucza = t->scan_keys("F_DATA", klucz, klucz,
                                 [&](std::string_view, std::uint32_t r) { rekordy_dni.push_back(r); });
        if (!wg_klucza) break;
    }
    const std::uint32_t byl = t->recno();
    std::optional<std::string> w;
    if (wg_klucza) {
        // Sorting the records collected from all days gives file order, so the first match is the
        // one a walk would find. If no receipt has an 8-character date, nothing is read and
        // nothing is returned.
        std::sort(rekordy_dni.begin(), rekordy_dni.end());
        rekordy_dni.erase(std::unique(rekordy_dni.begin(), rekordy_dni.end()), rekordy_dni.end());
        for (std::uint32_t r : rekordy_dni) {
            t->go(r);
            if (!t->eof() && (w = jednego_z_paragonow())) break;
        }
    } else {
        for (std::uint32_t i = 1, ile = t->record_count(); i <= ile && !w; ++i) {
            t->go(i);
            w = jednego_z_paragonow();
        }
    }
    // The FAKTURY position is restored, as long as it is still in range.
    if (byl >= 1 && byl <= t->record_count()) t->go(byl);
    return w;
}

// Returns the record of the live header with this kind, padded number and DATA year, or 0. The
// table's order and position are put back afterwards.
std::uint32_t zapisana_faktura(char rodzaj, std::string_view numer, int rok) {
    xbase::Table* t = tabela("FAKTURY");
    if (!t) return 0;
    const int przed = t->order();
    const std::uint32_t rekord = t->recno();
    const std::string n = core::pad_right(numer, 10);
    const std::string r(1, rodzaj);
    auto pasuje = [&] {
        return !t->deleted() && core::pole(*t, "NUMER") == n && core::pole(*t, "CZY_V") == r &&
               core::pole(*t, "DATA").substr(0, 4) == std::to_string(rok);
    };
    std::uint32_t wynik = 0;
    // Headers that share the number are read by F_NUMER; without that tag every record is walked.
    if (t->set_order("F_NUMER")) {
        t->seek(n, true);
        for (; !t->eof() && core::pole(*t, "NUMER") == n; t->skip())
            if (pasuje()) {
                wynik = t->recno();
                break;
            }
    } else {
        for (std::uint32_t i = 1, ile = t->record_count(); i <= ile && !wynik; ++i) {
            t->go(i);
            if (pasuje()) wynik = i;
        }
    }
    t->set_order(przed);
    if (rekord >= 1 && rekord <= t->record_count()) t->go(rekord);
    return wynik;
}

Zapis FAKTURY_ZAPISZ(const Faktura& f, double sekundy, std::string* inna) {
    // A VAT invoice also touches the receipt numbers, the counter and HISTORIA. A simplified
    // invoice needs only SPRZEDAZ and FAKTURY.
    const bool vat = f.rodzaj == 'V';
    std::vector<std::string> aliasy{"SPRZEDAZ"};
    if (vat) aliasy.insert(aliasy.end(), {"NUMERY_P", "FAKTURY", "NUMERY", "HISTORIA"});
    else aliasy.push_back("FAKTURY");
    // Busy tables mean nothing has been written yet. Any failure after this point comes out as an
    // exception from the unit.
    if (!trzymaj_tabele(aliasy, sekundy)) return Zapis::Zajete;

    xbase::Table& sp = *tabela("SPRZEDAZ");
    xbase::Table& fa = *tabela("FAKTURY");
    zapisz_jako_jednostke(aliasy, sp.path().parent_path(), "FAKTURA", f.numer, [&] {
        const int rok = f.data.year;
        const std::string rodzaj(1, f.rodzaj);

        // On a repeat save the old lines are voided before the new ones are added. A simplified
        // invoice's lines are limited to its register, and a VAT invoice's receipt rows are voided
        // too.
        if (f.powtorka) {
            uniewaznij(sp, f.rodzaj, f.numer, rok, f.kasa, !vat);
            if (vat) uniewaznij(*tabela("NUMERY_P"), f.rodzaj, f.numer, rok, f.kasa, false);
            punkt("faktura:powtorka", sp);
        }
        // The fields by their numbers, found once for all the lines.
        const Pola pola(sp);
        const std::string data = f.data.text();
        for (const PozycjaFaktury& p : f.pozycje) {
            if (sp.append_blank() != xbase::LockStatus::Ok) throw std::runtime_error("SPRZEDAZ: append failed");
            pola.tekst(sp, Pola::kNazwa, p.nazwa);
            pola.tekst(sp, Pola::kRodzajt, p.rodzajt);
            pola.tekst(sp, Pola::kSww, p.sww);
            pola.tekst(sp, Pola::kPkwiu, p.pkwiu);
            pola.liczba(sp, Pola::kCena, p.cena);
            pola.liczba(sp, Pola::kIlosc, p.ilosc);
            pola.tekst(sp, Pola::kVat, p.vat);
            pola.liczba(sp, Pola::kOdbiorca, Decimal::whole(f.odbiorca));
            pola.tekst(sp, Pola::kJednostka, p.jednostka);
            pola.tekst(sp, Pola::kNumer, f.numer);
            pola.tekst(sp, Pola::kData, data);
            pola.tekst(sp, Pola::kKod, p.kod);
            pola.tekst(sp, Pola::kJakiDowod, rodzaj);
            pola.tekst(sp, Pola::kCzyV, rodzaj);
            pola.tekst(sp, Pola::kJakaCena, "D");
            pola.liczba(sp, Pola::kRabat, p.rabat);
            // Only simplified invoice lines carry the register.
            if (!vat) pola.tekst(sp, Pola::kKasa, f.kasa);
            punkt("faktura:linia", sp);
        }
        if (vat) {
            xbase::Table& np = *tabela("NUMERY_P");
            for (const std::string& p : f.paragony) {
                if (np.append_blank() != xbase::LockStatus::Ok) throw std::runtime_error("NUMERY_P: append failed");
                ustaw_pole(np, "CZY_V", rodzaj);
                ustaw_pole(np, "NUMER", f.numer);
                ustaw_pole(np, "ROK", std::to_string(rok));
                ustaw_pole(np, "PARAG", p);
                punkt("faktura:paragon", np);
            }
        }
        // The header: an earlier one of the same key is overwritten. A
        // simplified invoice's receipt is of its own date.
        // A new header's FP mark: its receipts' day holds the sale already,
        // or another invoice of them does.
        const std::uint32_t jest = znajdz_naglowek(fa, f);
        // A header that already exists keeps its FP mark, because fp stays empty. A new one takes
        // the mark from the receipts' dates for a VAT invoice, or from the sale date for a
        // simplified one.
        std::optional<bool> fp;
        if (!jest) {
            fp = sales::nowa_faktura_fp(fa, f.data, vat ? daty_paragonow(f.paragony) : std::vector<sys::Date>{f.data});
            // Receipts that already have another invoice force the mark on, and that invoice's
            // label goes back through `inna` when it is given.
            if (const auto juz = faktura_paragonow(f.rekordy, f.paragony, f.rodzaj, f.numer)) {
                fp = true;
                if (inna) *inna = *juz;
            }
        }
        if (jest) fa.go(jest);
        else if (fa.append_blank() != xbase::LockStatus::Ok) throw std::runtime_error("FAKTURY: append failed");
        zapisz_naglowek(fa, f, fp);
        punkt("faktura:naglowek", fa);
        if (vat) {
            xbase::Table& nr = *tabela("NUMERY");
            // An empty NUMERY gets its single record first. The counter is only ever raised to
            // f.nr, never lowered.
            if (nr.record_count() == 0 && nr.append_blank() != xbase::LockStatus::Ok)
                throw std::runtime_error("NUMERY: append failed");
            nr.go(1);
            const Decimal byl = core::liczba(nr, "FAKTURA");
            if (byl < Decimal::whole(f.nr)) ustaw_pole(nr, "FAKTURA", static_cast<std::int64_t>(f.nr));
            punkt("faktura:licznik", nr);
            // The HISTORIA marks come last, once the header and counter are in place.
            oznacz_paragony(*tabela("HISTORIA"), f);
        }
    });
    return Zapis::Zapisano;
}

}  // namespace torva::invoicing
