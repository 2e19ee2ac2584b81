/*
 * Defines the shared row heights, which are zero until first written.
 */
#include "app/screenbase/RowHeights.h"

float quotaCellHeight = 0;
float overviewRowHeight = 0;
float billCellHeight = 0;
