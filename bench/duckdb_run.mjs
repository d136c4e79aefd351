// Runs one benchmark job in DuckDB at its default settings, for
// bench/DuckDb.h.
//   node duckdb_run.mjs MODULE DATABASE LOAD_SQL TIMED_SQL CHECK_SQL OUT [ROUNDS]
// MODULE is the folder of the @duckdb/node-api package. LOAD_SQL builds the
// tables in DATABASE (its own file) and is not timed; the database is then
// closed, so that the timed part opens it again and reads its tables from the
// file. The time covers opening the database and running TIMED_SQL. CHECK_SQL
// reads the values to compare with the other side; OUT receives
// "seconds\t<s>\t<threads>\t<memory limit>\t<peak KB>" (the best of ROUNDS runs of the timed part, 1 by
// default; TIMED_SQL must then be one that can run again, such as CREATE OR
// REPLACE TABLE; the thread setting and memory limit it ran at, and the
// process's peak resident memory over the timed part: DuckDb.h loads the
// tables in a process of their own) and then the check's rows,
// one a line, cells separated by tabs (reals in the shortest text that reads
// back the same double).
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [moduleDir, database, loadSql, timedSql, checkSql, out, roundsArg] = process.argv.slice(2);
const rounds = Math.max(1, Number(roundsArg ?? 1) || 1);
const api = await import(pathToFileURL(join(moduleDir, 'lib', 'index.js')).href);
const DuckDBInstance = api.DuckDBInstance ?? api.default.DuckDBInstance;
// DuckDB's own defaults: its thread setting and memory limit left alone.
async function open() {
  const instance = await DuckDBInstance.create(database);
  const connection = await instance.connect();
  return { instance, connection };
}

function close({ instance, connection }) {
  connection.closeSync();
  instance.closeSync();
}

if (loadSql) {
  const db = await open();
  await db.connection.run(loadSql);
  close(db);
}

// The peak memory of the timed part: the process's high-water mark set back
// to what it holds now (Linux), read after the rounds, less what it held
// before them.
const memoryKb = (field) => Number((readFileSync('/proc/self/status', 'utf8').match(new RegExp(`${field}:\\s*(\\d+)`)) ?? [0, 0])[1]);
try {
  writeFileSync('/proc/self/clear_refs', '5');
} catch (e) {
  console.error(`the peak memory cannot be set back: ${e.message}`);
}
const heldKb = memoryKb('VmRSS');
let db;
let seconds = Infinity;
for (let round = 0; round < rounds; ++round) {
  if (db) close(db);
  const start = process.hrtime.bigint();
  db = await open();
  if (timedSql) await db.connection.run(timedSql);
  seconds = Math.min(seconds, Number(process.hrtime.bigint() - start) / 1e9);
}
const peakKb = memoryKb('VmHWM') - heldKb;
const settings = (await db.connection.runAndReadAll(
  "SELECT current_setting('threads'), current_setting('memory_limit')")).getRows()[0];
const lines = [`seconds\t${seconds}\t${settings[0]}\t${settings[1]}\t${peakKb}`];
if (checkSql) {
  const reader = await db.connection.runAndReadAll(checkSql);
  for (const row of reader.getRowsJson()) lines.push(row.map((cell) => (cell === null ? '' : String(cell))).join('\t'));
}
close(db);
writeFileSync(out, lines.join('\n') + '\n');
