#pragma once
// Test support for database tests: unixODBC set up in a test folder (its own
// odbcinst.ini and odbc.ini through ODBCSYSINI and ODBCINI), SQLite data
// sources, and one PostgreSQL server per test program, started in a private
// folder on a Unix socket in that folder and stopped at the end.
//
//   testsupport::OdbcSources odbc(folder);
//   odbc.addSqlite("kbxlite", folder + "/a.sqlite");
//   odbc.addDsn("db2src", "IBM DB2 ODBC DRIVER", {{"Database", file}});
//   odbc.write();                      // before the first ODBC call
//   auto& pg = testsupport::PgServer::shared();   // skip when !pg.available()
//   odbc.addPostgres("kbxpg", pg);
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

inline constexpr const char* kOdbcDriverFolder = "/usr/lib/x86_64-linux-gnu/odbc";

// A PostgreSQL server of the test program: a new cluster with the user
// "kbx" and a password, scram authentication, listening only on a socket in
// its private folder; no file synced to disk (a test that kills a backend
// has the server recover many times).  Started on first use, stopped at
// program exit.
class PgServer {
 public:
  static PgServer& shared() {
    static PgServer server;
    return server;
  }
  bool available() const { return running_; }
  const std::string& why() const { return why_; }
  const std::string& socketFolder() const { return folder_; }
  int port() const { return 54329; }
  static const char* user() { return "kbx"; }
  static const char* password() { return "pg-Secret-7319"; }

  ~PgServer() {
    if (running_) run(bin_ + "/pg_ctl -D " + folder_ + "/data -m immediate -w stop >/dev/null 2>&1");
    // The stopping server may still be removing its own files.
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    if (ec) std::fprintf(stderr, "PgServer: %s not removed whole: %s\n", folder_.c_str(), ec.message().c_str());
  }

 private:
  PgServer() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists("/usr/lib/postgresql", ec))
      for (const auto& v : fs::directory_iterator("/usr/lib/postgresql", ec))
        if (fs::exists(v.path() / "bin/initdb")) bin_ = (v.path() / "bin").string();
    if (bin_.empty()) {
      why_ = "PostgreSQL server programs are not installed (Debian package postgresql)";
      return;
    }
    // The cluster lives outside the test's work folder, in a folder the
    // server's user owns.
    char pattern[] = "/tmp/kbx-pg-XXXXXX";
    if (!::mkdtemp(pattern)) {
      why_ = "no private folder for PostgreSQL";
      return;
    }
    folder_ = pattern;
    asRoot_ = ::geteuid() == 0;
    if (asRoot_) run("chown postgres:postgres " + folder_);
    const std::string pwfile = folder_ + "/pw";
    std::ofstream(pwfile) << password() << "\n";
    if (asRoot_) run("chown postgres:postgres " + pwfile);
    const std::string log = folder_ + "/server.log";
    bool ok = run(as(bin_ + "/initdb -D " + folder_ + "/data -U " + user() + " --pwfile=" + pwfile +
                     " -E UTF8 --locale=C.UTF-8 --auth=scram-sha-256 >" + folder_ + "/initdb.log 2>&1"));
    fs::remove(pwfile, ec);
    ok = ok && run(as(bin_ + "/pg_ctl -D " + folder_ + "/data -w -l " + log + " -o \"-c listen_addresses='' -k " +
                      folder_ + " -p " + std::to_string(port()) + " -c fsync=off\" start >/dev/null 2>&1"));
    if (!ok) {
      why_ = "PostgreSQL did not start (see " + log + ")";
      return;
    }
    running_ = true;
  }

  std::string as(const std::string& command) const {
    return asRoot_ ? "runuser -u postgres -- sh -c '" + escape(command) + "'" : command;
  }
  static std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out;
  }
  static bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

  std::string bin_, folder_, why_;
  bool asRoot_ = false, running_ = false;
};

class OdbcSources {
 public:
  explicit OdbcSources(std::string folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    drivers_ = {
        {"SQLite3", std::string(kOdbcDriverFolder) + "/libsqlite3odbc.so"},
        {"IBM DB2 ODBC DRIVER", std::string(kOdbcDriverFolder) + "/libsqlite3odbc.so"},
        {"PostgreSQL", std::string(kOdbcDriverFolder) + "/psqlodbcw.so"},
        {"MDBTools", std::string(kOdbcDriverFolder) + "/libmdbodbc.so"},
    };
  }

  void addDriver(const std::string& name, const std::string& library) { drivers_.push_back({name, library}); }
  void addDsn(const std::string& name, const std::string& driver,
              const std::vector<std::pair<std::string, std::string>>& settings) {
    dsns_.push_back({name, driver, settings});
  }
  void addSqlite(const std::string& name, const std::string& file) { addDsn(name, "SQLite3", {{"Database", file}}); }
  void addPostgres(const std::string& name, const PgServer& pg) {
    addDsn(name, "PostgreSQL",
           {{"Servername", pg.socketFolder()}, {"Port", std::to_string(pg.port())}, {"Database", "postgres"},
            {"CommLog", "0"}, {"Debug", "0"}});
  }

  // Writes the two files and points unixODBC at them.
  void write() const {
    std::ofstream inst(folder_ + "/odbcinst.ini");
    for (const auto& [name, lib] : drivers_)
      inst << "[" << name << "]\nDescription=" << name << "\nDriver=" << lib << "\nCommLog=0\nDebug=0\n\n";
    std::ofstream(folder_ + "/odbc.ini").flush();  // no system data sources
    std::ofstream user(folder_ + "/user-odbc.ini");
    for (const auto& d : dsns_) {
      user << "[" << d.name << "]\nDriver=" << d.driver << "\n";
      for (const auto& [k, v] : d.settings) user << k << "=" << v << "\n";
      user << "\n";
    }
    user.close();
    ::setenv("ODBCSYSINI", folder_.c_str(), 1);
    ::setenv("ODBCINI", (folder_ + "/user-odbc.ini").c_str(), 1);
  }

 private:
  struct Dsn {
    std::string name, driver;
    std::vector<std::pair<std::string, std::string>> settings;
  };
  std::string folder_;
  std::vector<std::pair<std::string, std::string>> drivers_;
  std::vector<Dsn> dsns_;
};

}  // namespace testsupport
