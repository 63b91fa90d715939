/*
 * Turns a converter level into decibels; silence returns early because log10 needs a positive
 * ratio.
 */
#include "formats/level_scale.h"

#include <cmath>

double level_db(int level) {
  if (level <= level_silent) return level_db_floor;
  const double db = 20.0 * std::log10((level - level_silent) / level_full_scale);
  return db < level_db_floor ? level_db_floor : db;
}
