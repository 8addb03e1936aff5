#pragma once

#include "fieldrow.h"

class PeImage;

// The certificate table page: per WIN_CERTIFICATE a row ("证书 0"), under it
// (depth 1) its three described fields, then, for an Authenticode signature,
// what it holds: the digest it signs beside the file's own, whether they
// agree, whether the signature data is intact (its trust is not judged), the
// signer with the certificates of the signature's bag below it, and nested
// signatures the same way, each a level deeper. After the entries, notices
// for a table in the headers or cut by the file's end, leftover bytes, an
// empty table and a cut list. A file without a table gets one notice.
FieldRowList* certificateRows(const PeImage& image);
