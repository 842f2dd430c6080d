// The translator of the database library's Oracle SQL into the SQLite and
// PostgreSQL dialects.
#include <string>

#include "oci/sqltranslate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string sql(reinterpret_cast<const char*>(data), size);
  for (const oci::Dialect* dialect : {&oci::SqliteDialect(), &oci::PostgresDialect()}) {
    oci::Translation translation = oci::TranslateSql(sql, *dialect);
    (void)translation;
  }
  return 0;
}
