#pragma once
// Operations of the book model between the package readers and the page
// parser: item reading, href links, the metadata record and spine parsing.
#include "jov/JOVRecords.h"

#include <cstdint>

struct EKBookModel;
struct HrefLink;
struct SpineEntry;

// The whole item at `path`, or null: no open container, no such item, a read
// error, or a declared size above kMaxItemBytes. Inflating stops at the
// declared size. Free it with FreeItemData.
EKItemData* LoadItem(EKBookModel* book, const char16_t* path);
void FreeItemData(EKItemData* data);

// Fills link->target and link->fragment from link->href.
void ResolveHrefLink(HrefLink* link, EKBookModel* book);

// The field of BookMetadata that holds metadata kind 1-20.
using MetadataField = const char16_t* BookMetadata::*;
MetadataField MetadataMember(int kind);

// Replaces the book's metadata record with one built from the metadata table;
// returns it, or null when the table has fewer than 21 entries.
BookMetadata* BuildBookMetadata(EKBookModel* book);

// Parses every spine entry still in state -1, in spine order.
void ParsePendingSpineItems(EKBookModel* book);
// Parses one entry, then the entries the parser queued meanwhile.
int32_t ParseSpineEntry(EKBookModel* book, SpineEntry* entry);
