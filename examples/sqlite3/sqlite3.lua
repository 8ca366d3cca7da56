-- SQLite from Lua 4.0: an in-memory database, a table, rows in and out,
-- and the errors a script meets.
print("SQLite " .. sqlite3_libversion())
local status, db = sqlite3_open(":memory:")
print("open :memory: -> " .. sqlite3_errstr(status))

-- Runs every statement of sql; returns the status of the first failure
-- or SQLITE_OK, and the rows as tables of column name -> text.
function run (db, sql)
  local rows = {}
  while sql and strfind(sql, "%S") do
    local status, stmt, tail = sqlite3_prepare_v2(db, sql)
    if status ~= SQLITE_OK then return status, rows end
    local result = sqlite3_step(stmt)
    while result == SQLITE_ROW do
      local row = {}
      local i = 0
      while i < sqlite3_column_count(stmt) do
        row[sqlite3_column_name(stmt, i)] = sqlite3_column_text(stmt, i)
        i = i + 1
      end
      tinsert(rows, row)
      result = sqlite3_step(stmt)
    end
    sqlite3_finalize(stmt)
    if result ~= SQLITE_DONE then return result, rows end
    sql = tail
  end
  return SQLITE_OK, rows
end

assert(run(db, "create table fruit (name text unique, price real);" ..
               "insert into fruit values ('apple', 1.5);") == SQLITE_OK)

-- bound parameters: one prepared statement, reset between rows
local _, insert = sqlite3_prepare_v2(db, "insert into fruit values (?, ?)")
local fruit = {{"pear", 2.25}, {"plum", 0.75}}
local i = 1
while fruit[i] do
  sqlite3_bind_text(insert, 1, fruit[i][1])
  sqlite3_bind_double(insert, 2, fruit[i][2])
  assert(sqlite3_step(insert) == SQLITE_DONE)
  sqlite3_reset(insert)
  i = i + 1
end
sqlite3_finalize(insert)
print(format("inserted 3 rows, last rowid %d", sqlite3_last_insert_rowid(db)))

local _, rows = run(db, "select name, price from fruit order by price")
i = 1
while rows[i] do
  print(format("  %-6s %s", rows[i].name, rows[i].price))
  i = i + 1
end

-- errors: SQL that does not parse, a constraint, a number out of range
status = run(db, "selec * from fruit")
print(format("syntax error -> %d: %s", status, sqlite3_errmsg(db)))
status = run(db, "insert into fruit values ('pear', 9)")
print(format("duplicate -> %d: %s", status, sqlite3_errmsg(db)))
local _, stmt = sqlite3_prepare_v2(db, "select ?")
print("bind at 5 -> " .. sqlite3_errstr(sqlite3_bind_int(stmt, 5, 1)))
sqlite3_finalize(stmt)
-- a statement where a database is expected is refused by the binding
call(sqlite3_errmsg, {insert}, "x", function (message)
  print("wrong handle -> " .. gsub(message, "\n%s*", " "))
end)
print("close -> " .. sqlite3_errstr(sqlite3_close(db)))
