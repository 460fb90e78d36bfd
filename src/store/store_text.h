#pragma once

// Texts on their way into the database and the keys that find them again. Names come from data
// files anyone can write: before they reach SQL, a match or a screen, control characters become
// spaces (a NUL cannot be stored on PostgreSQL, an escape sequence must not reach a terminal,
// and "Mia\nRoth" is Mia Roth, not a new athlete "MiaRoth"), marks that reorder text go, and
// the same cleaning feeds the keys, so what is stored and what is matched never disagree. Any
// thread.

#include <QString>

// The most characters a subject's name has in a data file the program writes (its Subject
// dialog's limit); a file naming a longer one is refused.
inline constexpr int kMaxNameLength = 66;

// The most characters of a trial's note or an exclusion's reason, so that a sidecar stays small.
inline constexpr int kMaxNoteLength = 500;

// The text with each control character (C0, DEL, C1, line and paragraph separators) as a space
// and without the bidirectional marks that reorder what a terminal shows.
[[nodiscard]] QString cleanText(const QString& text);

// A name as it is stored: cleaned, trimmed, runs of blanks one space.
[[nodiscard]] QString cleanName(const QString& text);

// Why a clean name cannot be an athlete's (empty, or longer than kMaxNameLength); empty when it
// can.
[[nodiscard]] QString nameProblem(const QString& cleanName);

// The key two names are the same athlete by: the clean name in case-folded form.
[[nodiscard]] QString nameKey(const QString& name);

// The folding key of a search: case, accents and punctuation ignored, spaces collapsed
// ("Zoë O'Brien" -> "zoe obrien"), so that what users type finds the name they mean.
[[nodiscard]] QString searchKey(const QString& text);

// True when the name's search key or its case-folded form holds the typed text's: a search for
// "obrien" finds "Zoë O'Brien", one for "%" only names with a "%".
[[nodiscard]] bool searchMatches(const QString& name, const QString& typed);
