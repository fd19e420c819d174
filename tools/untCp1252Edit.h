#pragma once
// Edits whose text is stored in the 8-bit Windows-1252 of the record and settings files, and
// sent in it: a character the code page does not hold is refused as it is typed or pasted, so
// that nothing turns into "?" on the way.
class QLineEdit;

void AcceptOnlyCp1252(QLineEdit* edit);
