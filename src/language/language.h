// SPDX-License-Identifier: GPL-3.0-or-later
// The language the program speaks: every text a person reads or hears goes
// through here. English is the program's own words: with no language chosen,
// or English, each text is given back as it was passed in (the same
// pointer), so the English screens, sentences and files stay exactly as they
// were. Other languages come from the message catalogs compiled into the
// program (po/*.po); a text a catalog lacks stays English.
//
// Marking texts for the catalogs (xgettext finds these names):
//   tr("Try again.")                     a text used where it is written
//   N_("Try again.")                     a text in a table, translated where used: tr(table[i])
//   tr_context("clock", "Press space-bar")   the same English with other words in a place
//   tr_plural("crayon", "crayons", n)    a text with plural forms, chosen for n
#pragma once

#include <string>

// Chooses the language: a code as the locale gives it ("es", "pt_BR",
// "de_DE.UTF-8", "fr_FR@euro") or "" for English. A language the program
// has no catalog for falls back to its main language ("pt_BR" -> "pt"),
// then to English. Returns the code chosen ("" for English).
std::string choose_language(const std::string& code);

// The language for a desktop program's environment, as gettext reads it:
// LANGUAGE (a list, the first one known wins) unless the locale is C or
// POSIX, else LC_ALL, LC_MESSAGES, LANG. "" for English.
std::string language_from_environment();

// The language chosen ("" for English) and whether a code names a language
// the program can speak ("en" always).
const std::string& current_language();
bool language_known(const std::string& code);

// The codes of the languages compiled in, English first, without the
// pseudo-language.
const char* const* shipped_languages();

// espeak-ng's voice for the language chosen ("es", "pt-br"); "" for English
// (and the pseudo-language), which the platform's own voice speaks.
const char* language_voice();

const char* tr(const char* english);
const char* tr_context(const char* context, const char* english);
const char* tr_plural(const char* one, const char* many, unsigned long n);

// Marks a text for the catalogs where it cannot be translated yet (a table's
// entry): it is translated where it is used.
#define N_(text) text
