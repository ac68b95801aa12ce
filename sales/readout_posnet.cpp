// The Posnet registers' readout files (ODCZYTY\Z_KASYP.<n>): lines gathered
// per receipt and stored at its end record, the fiscal daily reports into
// RAP_FISK.
#include "core/text_helpers.h"
#include "sales/readout_run.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table_error.h"

#include <fstream>

namespace torva::sales::detail {

using namespace text::literals;
using core::Zaokraglenie;

namespace {

// "yyyy?mm?dd" -> "yyyymmdd" (blanks when too short).
std::string data_posnet(std::string_view p) {
    // Takes characters 0-3, 5-6 and 8-9, whatever separates them.
    if (p.size() < 10) return std::string(8, ' ');
    return std::string(p.substr(0, 4)) + std::string(p.substr(5, 2)) + std::string(p.substr(8, 2));
}
// Takes characters 11-12 and 14-15 of the same field as "hhmm"; a shorter field gives "0000".
std::string czas_posnet(std::string_view p) {
    if (p.size() < 16) return "0000";
    return std::string(p.substr(11, 2)) + std::string(p.substr(14, 2));
}
// The fields hold hundredths or thousandths: "1250" becomes 12.50 through grosze, and "1500"
// becomes 1.500 through tysieczne.
Decimal grosze(std::string_view pole) { return Decimal::divide(dziesietna(pole), Decimal::whole(100), 2); }
Decimal tysieczne(std::string_view pole) { return Decimal::divide(dziesietna(pole), Decimal::whole(1000), 3); }

}  // namespace

int typ_posnet(std::string_view linia) { return static_cast<int>(calkowita(ELEMENT(linia, 2))); }

bool ZbieraczPosnet::dodaj(std::string_view linia, int t) {
    // Discount records only add to the receipt's total. A trimmed field 7 longer than 10
    // characters is kept as the card number, and a later one replaces an earlier one.
    if (t == 21 || t == 22 || t == 23) {
        suma_rabatow += grosze(ELEMENT(linia, 6));
        const std::string k7 = core::ALLTRIM(ELEMENT(linia, 7));
        if (k7.size() > 10) numer_karty = k7;
    } else if (t == 10) {
        WpisPosnet w;
        // The goods number comes from field 3, right-aligned to 5 (123 gives "  123"). The VAT
        // index comes from field 4.
        w.numer = core::pad_left(std::to_string(calkowita(ELEMENT(linia, 3))), 5);
        w.vat = calkowita(ELEMENT(linia, 4));
        const std::string_view c = ELEMENT(linia, 6);
        // A blank price stays 0 here; linie_posnet works it out later from the card or the value.
        w.cena = core::ALLTRIM(c).empty() ? Decimal(0, 2) : grosze(c);
        w.ilosc = tysieczne(ELEMENT(linia, 7));
        w.wartosc = grosze(ELEMENT(linia, 8));
        w.linia.assign(linia);
        lista.push_back(std::move(w));
    } else if (t == 0 || t == 1) {
        WpisPosnet w;
        w.opakowanie = true;
        w.numer = core::pad_left(std::to_string(calkowita(ELEMENT(linia, 4))), 5);
        w.ilosc = tysieczne(ELEMENT(linia, 5));
        w.wartosc = grosze(ELEMENT(linia, 6));
        // Type 1 is a packaging return, so its quantity and value are negated.
        if (t == 1) {
            w.ilosc = -w.ilosc;
            w.wartosc = -w.wartosc;
        }
        w.linia.assign(linia);
        lista.push_back(std::move(w));
    } else {
        return false;
    }
    return true;
}

void ZbieraczPosnet::wyczysc() {
    lista.clear();
    suma_rabatow = Decimal(0, 2);
    numer_karty.clear();
}

void Przebieg::ODCZYT_PLIKOW_POSNET(std::size_t indeks) {
    const Kasa& k = kasy_[indeks];
    const std::filesystem::path plik = katalog_sklepu() / "ODCZYTY" / ("Z_KASYP." + std::to_string(k.numer));
    if (!sys::file_exists(plik)) return;
    auto otwarty = sys::open_file(plik, sys::Access::Read, sys::Share::DenyWrite);
    // A file that cannot be opened with writes denied is passed over, and the register is not
    // counted.
    if (otwarty.status != sys::OpenStatus::Ok) return;
    const sys::File& f = otwarty.file;
    ++wynik_.kasy;
    const char kasa = static_cast<char>('0' + k.numer);
    // An unknown goods number stops this register only.
    brak_karty_ = false;

    // Builds the key of an end record. The date and time come from field 4 and the receipt number
    // from field 10. When the history has the receipt, its stored time replaces the file's, so the
    // key matches the stored lines.
    auto klucz_konca = [&](std::string_view l, std::string& data, std::string& godzina, std::string& paragon) {
        const std::string_view dc = ELEMENT(l, 4);
        data = data_posnet(dc);
        godzina = czas_posnet(dc);
        paragon = paragon_tekst(calkowita(ELEMENT(l, 10)));
        if (auto t = czas_paragonu(data + kasa + paragon)) godzina = *t;
    };

    // Where reading resumes.
    CzytnikWstecz wstecz(f);
    // Reading stops at the last complete line, so a line still being written waits for a later
    // run.
    const std::uint64_t koniec = wstecz.koniec_pelnych();
    std::uint64_t od = 0;
    // A marker whose line is not found leaves od at 0. The whole file is then read again, and
    // zapisz_paragon_posnet passes over receipts whose first line the history already has.
    if (auto z = czytaj_znacznik(plik)) {
        if (auto po = po_znaczniku(f, *z)) od = *po;
    } else {
        // With no marker, the file is searched from its end for the last end record (17, 19) whose
        // first line (position "  1") is in the history. Reading resumes after that record, or
        // from 0 when none is found.
        while (auto l = wstecz.poprzednia()) {
            if (l->tekst.empty()) {
                if (l->poczatek == 0) break;
                continue;
            }
            if (l->tekst[0] != '$') continue;
            const int t = typ_posnet(l->tekst);
            if (t != 17 && t != 19) continue;
            std::string data, godzina, paragon;
            klucz_konca(l->tekst, data, godzina, paragon);
            // A day a package brought says nothing of how far this import read.
            if (sales::z_paczki(dni_paczki_, data, k.numer)) continue;
            if (w_historii(data + kasa + paragon + godzina + "  1")) {
                od = l->koniec;
                break;
            }
        }
    }

    ramka(k.numer);
    if (!zacznij_jednostke(plik)) return;
    CzytnikNaprzod czytnik(f, od, koniec);
    std::string_view linia;
    std::uint64_t po = od;
    ZbieraczPosnet paragon;
    Znacznik znacznik;
    bool nowy_znacznik = false;
    // The marker moves only to a line past which no gathered entries wait, so resuming there loses
    // nothing. It reaches the disk only through zakoncz_jednostke.
    auto przesun_znacznik = [&](std::string_view l) {
        znacznik.linia.assign(l);
        znacznik.koniec = po;
        nowy_znacznik = true;
    };

    Uzytecznosc uzytecznosc;
    while (czytnik.nastepna(linia, po)) {
        // An interrupted run leaves without zakoncz_jednostke, so no marker is written.
        if (przerwany_) return;
        postep(po - od, koniec - od);
        // An over-long line counts as a read line but is only logged.
        if (czytnik.za_dluga()) {
            za_dluga_linia(k.numer, czytnik);
            ++uzytecznosc.linie;
            continue;
        }
        if (!linia.empty()) ++uzytecznosc.linie;
        if (linia.empty() || linia[0] != '$') continue;
        if (auto blad = blad_linii_posnet(linia)) {
            // A bad end record drops its receipt's entries with it.
            const std::int64_t typ = calkowita(ELEMENT(linia, 2));
            uwaga(k.numer, *blad + std::string(", linia pominięta"_mz), linia);
            // The marker still moves past a bad end record, so that record is not read again.
            if (typ == 17 || typ == 19) {
                paragon.wyczysc();
                przesun_znacznik(linia);
            }
            continue;
        }
        ++uzytecznosc.dobre;
        const int t = typ_posnet(linia);
        // A fiscal daily report is added only when seeking its key fails and a record can be
        // appended. The key is the date from field 3, the register padded to 2, and the report
        // number padded left to 4.
        if (t == 16) {
            if (!trzymaj(rap_fisk_)) return;
            const std::string data = data_posnet(ELEMENT(linia, 3));
            const std::string nr = core::pad_left(core::ALLTRIM(ELEMENT(linia, 4)), 4);
            const std::string kasa2 = core::pad_right(std::string(1, kasa), 2);
            xbase::Table& r = *rap_fisk_.t;
            if (!r.seek(data + kasa2 + nr, false, true) && dopisz_rekord(r)) {
                Decimal suma(0, 2);
                for (int i = 7; i <= 11; ++i) suma += grosze(ELEMENT(linia, i));
                rap_fisk_.ustaw("DATA", data);
                rap_fisk_.ustaw("KASA", kasa2);
                rap_fisk_.ustaw("NR_RAP", nr);
                // REKORD is four times the report number: report 12 gives "  48".
                rap_fisk_.ustaw("REKORD", core::pad_left(std::to_string(calkowita(ELEMENT(linia, 4)) * 4), 4));
                rap_fisk_.ustaw("PARAGONY", Decimal::whole(calkowita(ELEMENT(linia, 5))));
                rap_fisk_.ustaw("WARTOSC", suma);
                rap_fisk_.ustaw("GENER", "2");
                rap_fisk_.ustaw("STER_1", "*");
                zwolnij_rekord(r);
            }
            // If the marker moved past a report while entries wait, resuming after it would lose
            // those entries.
            if (paragon.lista.empty() && paragon.suma_rabatow.is_zero() && paragon.numer_karty.empty())
                przesun_znacznik(linia);
        } else if (t == 17 || t == 19) {
            // False stops the register. The marker stays after the previous receipt, so this
            // receipt is read again on the next run; zakoncz_jednostke still runs below.
            if (!zapisz_paragon_posnet(k, linia, paragon.lista, paragon.suma_rabatow, paragon.numer_karty)) break;
            paragon.wyczysc();
            przesun_znacznik(linia);
        } else {
            paragon.dodaj(linia, t);
        }
    }
    if (przerwany_) return;
    zakoncz_jednostke(plik, nowy_znacznik ? &znacznik : nullptr);
    bez_dobrej_linii(k.numer, uzytecznosc);
    koniec_ramki();
}

bool Przebieg::naglowek_posnet(const Kasa& k, std::string_view koniec, ParagonPosnet& p) {
    const char kasa = static_cast<char>('0' + k.numer);
    const std::string_view dc = ELEMENT(koniec, 4);
    p.data = data_posnet(dc);
    if (!sys::Date::parse(p.data)) return false;
    p.godzina = czas_posnet(dc);
    p.paragon = paragon_tekst(calkowita(ELEMENT(koniec, 10)));
    p.fiskalny = fiskalny_tekst(ELEMENT(koniec, 3));
    p.znany = false;
    // Once the history holds lines of this receipt, their time replaces the file's, keeping the
    // receipt's key the same.
    if (auto t = czas_paragonu(p.data + kasa + p.paragon)) {
        p.godzina = *t;
        p.znany = true;
    }
    return true;
}

bool Przebieg::linie_posnet(const Kasa& k, std::vector<WpisPosnet>& lista, Decimal suma_rabatow, ParagonPosnet& p,
                            bool stop_bez_karty) {
    const char kasa = static_cast<char>('0' + k.numer);
    p.bez_karty.clear();
    p.linie.clear();
    // Goods numbers without a card are collected for the caller. A carded entry takes CENA_KASA,
    // which later serves as its undiscounted price.
    for (WpisPosnet& w : lista) {
        if (!karta(w.numer)) {
            p.bez_karty.emplace_back(w.numer, w.linia);
            continue;
        }
        w.cena_karty = ma_.liczba("CENA_KASA");
    }
    if (stop_bez_karty && !p.bez_karty.empty()) return false;
    p.rabat = -suma_rabatow;
    const WpisPosnet* ostatni = &lista.back();
    Decimal suma_linii(0, 2);
    int pozycja = 0;
    // Two passes put goods entries first and packaging after; pozycja numbers only the lines kept.
    for (int przejscie = 0; przejscie < 2; ++przejscie)
        for (WpisPosnet& w : lista) {
            if (w.opakowanie != (przejscie == 1)) continue;
            LiniaParagonu l;
            l.kasa = kasa;
            l.data = p.data;
            l.godzina = p.godzina;
            l.paragon = p.paragon;
            l.fiskalny = p.fiskalny;
            l.numer_towaru = w.numer;
            l.opakowanie = w.opakowanie;
            const bool jest_karta = karta(w.numer);
            if (w.opakowanie) {
                l.vat = jest_karta ? ma_.tekst("VAT") : std::string();
            } else {
                // Goods VAT index 4 is "ZW". Any other index takes the (index + 1)-th label, so 0
                // takes the first label and 2 the third.
                l.vat = w.vat == 4 ? std::string("ZW") : etykieta_vat(static_cast<std::size_t>(w.vat + 1));
            }
            Decimal cena = w.cena;
            if (cena.is_zero()) {
                const Decimal ck = jest_karta ? ma_.liczba("CENA_KASA") : Decimal(0, 2);
                // A missing price is the card's register price when it reproduces the value: 3.50
                // × 2.000 = 7.00 matches a value of 7.00. Otherwise it is value over quantity, so
                // 7.20 / 2.000 gives 3.60.
                if (jest_karta && (ck * w.ilosc).rounded(2).abs() == w.wartosc.abs())
                    cena = ck.rounded(2);
                else
                    cena = Decimal::divide(w.wartosc, w.ilosc, 2).abs();
            }
            // With no card price, the discount below rests on the line's own price.
            if (w.cena_karty.is_zero()) w.cena_karty = cena;
            // An entry out of range is logged and skipped without taking a position number. A
            // receipt discount above 99999 skips every entry.
            if (cena > Decimal::whole(999999) || cena < Decimal::whole(-99999) || w.ilosc > Decimal::whole(99999) ||
                w.ilosc < Decimal::whole(-9999) || p.rabat > Decimal::whole(99999)) {
                uwaga(k.numer, "pozycja poza zakresem, pominięta"_mz, w.linia);
                continue;
            }
            l.pozycja = ++pozycja;
            l.cena = cena;
            l.ilosc = w.ilosc;
            l.wartosc = w.wartosc;
            l.bez_rabatu = cena;
            // Only goods lines of a discounted receipt carry a discount, worked out as card price
            // × quantity, rounded, less the value. Example: 4.00 × 3.000 against a value of 11.40
            // gives 0.60.
            if (!w.opakowanie && !p.rabat.is_zero()) {
                l.bez_rabatu = w.cena_karty;
                l.rabat = (l.bez_rabatu * l.ilosc).rounded(2) - l.wartosc;
                suma_linii += l.rabat;
                // The remainder of the rounding on the last line, so that the
                // lines' discounts add up to the receipt's.
                if (&w == ostatni) {
                    // Example: lines summing 1.01 against a receipt discount of 1.00 leave 0.01,
                    // which is taken off the last line's discount.
                    const Decimal reszta = (suma_linii - p.rabat).rounded(2);
                    if (!reszta.is_zero()) l.rabat -= reszta;
                }
            }
            p.linie.push_back(std::move(l));
        }
    return true;
}

// Stores one receipt at its end record. False when the register stops here
// (a receipt of today with a goods number no card has).
bool Przebieg::zapisz_paragon_posnet(const Kasa& k, std::string_view koniec, std::vector<WpisPosnet>& lista,
                                     Decimal suma_rabatow, const std::string& numer_karty) {
    // An end record with no entries stores nothing and does not stop the register.
    if (lista.empty()) return true;
    const char kasa = static_cast<char>('0' + k.numer);
    ParagonPosnet p;
    if (!naglowek_posnet(k, koniec, p)) return true;  // dropped with its lines
    // The register hands its whole sales buffer over at every read, so the
    // file may hold a receipt again: one whose first line the history
    // already has is stored once only.
    const bool z_paczki = sales::z_paczki(dni_paczki_, p.data, k.numer);
    // A package day is noted in wynik_.dni_z_paczki even when the receipt is passed over.
    if (p.znany && w_historii(p.data + kasa + p.paragon + p.godzina + "  1")) {
        if (z_paczki) wynik_.dni_z_paczki[p.data].insert(k.numer);
        return true;
    }
    // The unknown-card stop applies only to receipts dated today; older receipts are built with
    // those entries as they are.
    if (!linie_posnet(k, lista, suma_rabatow, p, p.data == dzis_tekst_)) {
        // The file gets the first missing goods number, trimmed, followed by the register's
        // character: "  123" at register 2 gives "1232".
        sys::write_whole(sys::resolve_path(".") / "BRAK_KAR.QL", core::ALLTRIM(p.bez_karty.front().first) + kasa);
        brak_karty_ = true;
        uwaga(k.numer, "paragon dzisiejszy z towarem bez karty, kasa wstrzymana"_mz, p.bez_karty.front().second);
        return false;
    }
    // nowy_paragon is true only until the first line of a receipt new to the history is stored. A
    // line that fails to store does not count.
    bool znany = p.znany;
    bool pierwsza_karty = true;
    for (const LiniaParagonu& l : p.linie) {
        const auto rekord = zapisz_linie(l, !znany, k.numer);
        if (!rekord) continue;
        znany = true;
        // A day a package brought: its card and discount records came with it.
        if (z_paczki) continue;
        // Without a card number, a discounted receipt gets a discount record for each stored line.
        // With a card number, each stored line gets card records, with the flag true on the first
        // stored line only.
        if (numer_karty.empty()) {
            if (!p.rabat.is_zero()) rabat_linii(*rekord);
        } else {
            karta_linii(*rekord, pierwsza_karty, numer_karty, 0);
            pierwsza_karty = false;
        }
    }
    return true;
}

}  // namespace torva::sales::detail
