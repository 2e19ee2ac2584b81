#pragma once

// Row heights in points shared by the overview, package, quota-usage and invoice screens: written once at
// launch by the application delegate, read by the screens.
extern float quotaCellHeight;    // quota rows: 139
extern float overviewRowHeight;  // bill, services, buy-data and details rows: 49
extern float billCellHeight;     // the invoice list's rows: 60
