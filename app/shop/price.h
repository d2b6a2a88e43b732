#pragma once

#include <string>

#include "core/model/shop_records.h"
#include "shop/purchase_state.h"

// Process-wide switch of the full-reduction campaign (the service's configuration key
// "full.reduction.activity"); false at start. UI thread only.
extern bool FullReductionActive;

// The discount of the full-reduction campaign on a total: 20 off per whole 70, and 10
// more when the rest above the last 70 is 40 to 69. The test works on the total rounded
// to cents, so 69.999 counts as 70.
double ApplyFullReduction(double total);

// The price of `count` units (per phone for a renewal, over `phones` phones): promotion
// type 1 sells the first unit at the sale price and the others at the original price;
// the full-reduction discount follows while the campaign runs, except for promotion 97.
double ComputeTotal(int purchaseKind, int count, const PackageInfo& package, int phones, bool fullReduction);

// The smallest quantity allowed: for a renewal of `phones` phones the package's minimum
// spread over them (rounded up) when it is above 1 and at least the number of phones,
// else 1; for a new purchase the package's minimum when it is at least 1, else 0 (none).
int MinimumCount(int purchaseKind, const PackageInfo& package, int phones);

// The quantity typed into the number edit: empty gives 1, otherwise the leading decimal
// number of the text, held to 1..99.
int ParseCount(const std::wstring& text);

// A price shown on a page: `format` holds one %f conversion for `amount` ("￥%.02f").
std::wstring PriceText(const wchar_t* format, double amount);
