// Downloads and uploads against the reference service running as its own process on loopback,
// so the process time measured here is the terminal's own.
//  - syncStuffs of 100,000 goods against the floor: the same body parsed with RapidJSON and the
//    same rows inserted with raw prepared SQLite in one transaction.
//  - the upload of 1,000 pending factors of 10 lines: factors per second and CPU per factor.
//  - the download's memory and CPU over all threads, each measured in a fresh process of its own
//    (this program started again with --measure): resident peak and CPU against two floors, one
//    parsing the answer as its bytes arrive (a transfer thread handing chunks to a RapidJSON SAX
//    reader, prepared inserts per record) and one receiving it whole and parsing it in place.
#include "account/AutoLogin.h"
#include "account/StoredPassword.h"
#include "sales/FactorWriter.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SettingsCache.h"
#include "sync/FactorUpload.h"
#include "sync/HttpClient.h"
#include "sync/MasterData.h"
#include "sync/Requests.h"
#include "sync/ServiceAddresses.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include "Figures.h"

#include <rapidjson/document.h>
#include <rapidjson/reader.h>
#include <sqlite3.h>
#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>
#include <sys/resource.h>

namespace {

// The services the benchmarks hand to sync, made once the addresses are set (as the program does).
tolka::sync::ServiceContext& Services() {
    // Built once, on the first call, from whatever addresses are set at that moment. main sets
    // them before any benchmark runs, and a --measure child sets them before measureChild, so
    // every later call returns this same context.
    static tolka::sync::ServiceContext services = [] {
        tolka::sync::ServiceContext c = tolka::sync::MakeServiceContext(tolka::CurrentServiceAddresses(), &tolka::Settings());
        tolka::InstallSilentRelogin(c);
        return c;
    }();
    return services;
}

QProcess* g_service = nullptr;
// Points at main's temporary directory for the whole run; freshStore needs it set before its first
// call.
QTemporaryDir* g_dir = nullptr;

// CPU time of this process on the POSIX process clock, in seconds. Only differences between two
// readings are used.
double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void freshStore() {
    // A random number in the name gives each call a new file, so no benchmark sees rows left by
    // another.
    const QString path = g_dir->filePath(QStringLiteral("Tolka-%1.db").arg(QRandomGenerator::global()->generate()));
    QFile::copy(QStringLiteral(TOLKA_TEMPLATE_DB), path);
    // Owner read and write are set so the copy can be written whatever mode the template file
    // carries.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    // The thread's open connection is closed before the path changes, so the next statement on
    // this thread opens the new file and not the old one.
    tolka::CloseThreadConnection();
    tolka::SetDatabasePath(path);
    tolka::WriteTransaction tx;
    // The account row is written to the store first, and the same values then go into the settings
    // cache below, so both agree. The password is stored in MakeStoredPassword's form, not as
    // given.
    tolka::Exec(tx.db(), QStringLiteral("update Settings set tolkaId=1001, suser='demo', spass=:p, pSid='', GUID='B0000000-0000-0000-0000-00000000BE0C', pcName='BENCH'"),
                {{"p", tolka::MakeStoredPassword(QStringLiteral("demo"), QStringLiteral("demo1234"))}});
    tx.commit();
    tolka::Settings().update([](tolka::SettingsValues& v) {
        v.tolkaId = 1001;
        v.AccountUser = QStringLiteral("demo");
        // No session cookie carries over from an earlier store.
        v.SessionCookie.clear();
    });
}

// freshStore runs once, so from the second iteration on, the download replaces the rows the
// previous iteration stored.
void BM_SyncStuffs100k(benchmark::State& state) {
    freshStore();
    for (auto _ : state) {
        const tolka::DownloadResult r = tolka::DownloadMasterTable(Services(), tolka::MasterTable::Stuff);
        // Anything short of a replaced table with at least 100,000 rows ends the benchmark with
        // the download's error.
        if (!r.replaced || r.stored < 100000) {
            state.SkipWithError(("download failed: " + r.error.toStdString()).c_str());
            return;
        }
        state.counters["rows"] = r.stored;
    }
}

// The floor's inserts: every stored member bound by its JSON type, raw prepared SQLite in one
// transaction, the same rows as the download writes (the list's last element left out).
// The members the floors store, in the order of `insertSql`'s places.
QList<QByteArray> floorMembers(QByteArray* insertSql) {
    // ID comes first, then each field's JSON member (first) with its column (second). For fields
    // (a,x) and (b,y) this gives keys ID, a, b and the statement insert into Stuff(ID,x,y)
    // values(?,?,?), with keys[k] filling SQLite's 1-based place k + 1.
    QList<QByteArray> keys{QByteArrayLiteral("ID")};
    QByteArray cols = "ID", params = "?";
    for (const auto& f : tolka::MasterTableFields(tolka::MasterTable::Stuff)) {
        keys << f.first;
        cols += "," + f.second;
        params += ",?";
    }
    *insertSql = "insert into Stuff(" + cols + ") values(" + params + ")";
    return keys;
}

void floorInsert(const QByteArray& path, const rapidjson::Document& doc) {
    QByteArray sql;
    const QList<QByteArray> keys = floorMembers(&sql);
    sqlite3* db = nullptr;
    sqlite3_open(path.constData(), &db);
    // The old rows are deleted inside the same transaction as the inserts, so the whole
    // replacement is one commit.
    sqlite3_exec(db, "PRAGMA synchronous=FULL; BEGIN IMMEDIATE; delete from Stuff;", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &ins, nullptr);
    // The condition skips the array's last element, so a list of N objects inserts N − 1 rows. A
    // document that is not an array inserts none and commits only the delete.
    for (rapidjson::SizeType i = 0; doc.IsArray() && i + 1 < doc.Size(); ++i) {
        const auto& o = doc[i];
        for (int k = 0; k < keys.size(); ++k) {
            // A member absent from the object binds NULL, so every place is rebound for every row
            // and no value is left over from the previous one.
            auto it = o.FindMember(keys[k].constData());
            // Integers that fit in 64 bits bind as integers and other numbers as doubles;
            // booleans, objects and arrays bind NULL. SQLITE_STATIC is enough because the strings
            // live in doc, which outlives the step.
            if (it == o.MemberEnd() || it->value.IsNull()) sqlite3_bind_null(ins, k + 1);
            else if (it->value.IsString()) sqlite3_bind_text(ins, k + 1, it->value.GetString(), int(it->value.GetStringLength()), SQLITE_STATIC);
            else if (it->value.IsInt64()) sqlite3_bind_int64(ins, k + 1, it->value.GetInt64());
            else if (it->value.IsNumber()) sqlite3_bind_double(ins, k + 1, it->value.GetDouble());
            else sqlite3_bind_null(ins, k + 1);
        }
        sqlite3_step(ins);
        // reset keeps the prepared statement for the next row; its bindings stay until rebound,
        // which the loop above does for every place.
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    // Nothing is written until this commit, so the delete and all rows land together.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The floor: the body fetched once outside the timing, then parsed and inserted raw.
void BM_SyncStuffs100kFloor(benchmark::State& state) {
    freshStore();
    // Logging in first gives the settings a session cookie, which the request below sends.
    tolka::SendPostToHost(Services(), false, tolka::ApiAddress(), QStringLiteral("cmd=checkIsLogined"), QString());  // logs in
    // Fetched once, before the timed loop, so only parsing and inserting are measured.
    const tolka::RequestResult body = tolka::SendHttpRequest(
        Services().timeouts, false, tolka::OnlineServiceAddress() + QStringLiteral("/modals/searchstuff"),
        QStringLiteral("api=getStuffs&resJson=1&topId=0"), QString(), tolka::Settings().snapshot().SessionCookie, 0,
        tolka::kMaxListBytes);
    const QByteArray json = body.body;
    state.counters["body_MB"] = double(json.size()) / 1e6;
    const QByteArray path = QFile::encodeName(tolka::DatabasePath());
    // The Qt connection on this thread is closed so it holds nothing on the file while floorInsert
    // writes it through its own raw handle.
    tolka::CloseThreadConnection();
    for (auto _ : state) {
        rapidjson::Document doc;
        // The copy shares json's bytes until data() detaches it. Each iteration therefore parses
        // its own deep copy, which ParseInsitu overwrites, and making that copy falls inside the
        // timing.
        QByteArray copy = json;
        doc.ParseInsitu(copy.data());
        if (!doc.IsArray()) {
            state.SkipWithError("no list");
            return;
        }
        floorInsert(path, doc);
    }
}

void BM_Upload1000Factors(benchmark::State& state) {
    for (auto _ : state) {
        // Making the store and its 1,000 factors is left out of the timing.
        state.PauseTiming();
        freshStore();
        {
            tolka::WriteTransaction tx;
            // The recursive CTE counts i from 1 to 1000 and gives one factor per i, with GUID
            // bench-i and factor number i.
            tolka::Exec(tx.db(), QStringLiteral(
                "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) "
                "insert into Factor(GUID, FC_FactorType, FC_FactorNo, FC_DateStr, FC_DocDate, FC_DateCreated, FC_TimeCreated, "
                "FC_NaghdSum, FC_SumPrice, FC_FundID, updStatus) select 'bench-' || i, 1, i, '1403/05/10', '1403/05/10', "
                "'1403/05/10', '10:00:00', 10000, 10000, 1, 1 from n"));
            // The cross join with Factor gives every factor row ten lines, StuffID 1 to 10, so
            // 1,000 factors carry 10,000 lines.
            tolka::Exec(tx.db(), QStringLiteral(
                "with recursive n(i) as (select 1 union all select i + 1 from n where i < 10) "
                "insert into StuffList(FactorID, StuffID, CountNo, FinalCount, UnitPrice, SumPrice, SumPriceAfterTax, "
                "StuffUnit, TotalUnit, DateStr, TimeStr) select f.ID, n.i, 1, 1, 1000, 1000, 1000, 'عدد', '', "
                "'1403/05/10', '10:00:00' from Factor f, n"));
            tx.commit();
        }
        // The CPU readings bracket only the upload: one is taken just before timing resumes, the
        // other after it pauses.
        const double cpu0 = cpuSeconds();
        state.ResumeTiming();
        const tolka::UploadRunResult r = tolka::RunFactorUpload(Services());
        state.PauseTiming();
        if (r.accepted != 1000) state.SkipWithError("not every factor was accepted");
        // kIsRate divides accepted by the iteration's time, giving factors per second. The CPU
        // figure divides by the fixed 1,000 instead of by accepted.
        state.counters["factors_per_s"] = benchmark::Counter(r.accepted, benchmark::Counter::kIsRate);
        state.counters["own_cpu_us_per_factor"] = (cpuSeconds() - cpu0) * 1e6 / 1000.0;
        state.ResumeTiming();
    }
}

// ---- one measured operation in a process of its own ------------------------------------
double processCpuSeconds() {
    rusage u{};
    // User and system time are summed. The microsecond parts may add past a million, which the
    // division carries into whole seconds.
    getrusage(RUSAGE_SELF, &u);  // every thread of the process
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
// Reads a kB figure from /proc/self/status. For the line "VmHWM:\t 51200 kB" and the field
// "VmHWM:", the rest trims to "51200 kB" and its first word gives 51200. An unreadable file or a
// missing field gives 0.
long rssKb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').first().toLong();
    return 0;
}

// The floor's work: receive the list into one buffer, parse it in place, insert raw.
qint64 floorDownload() {
    // The same request the download makes, sent straight through PerformHttp with the session
    // cookie from the login in measureChild.
    tolka::HttpRequest req;
    req.url = tolka::BuildRequestUrl(tolka::OnlineServiceAddress() + QStringLiteral("/modals/searchstuff"),
                                     QStringLiteral("api=getStuffs&resJson=1&topId=0"));
    req.headers.append({QByteArray("Cookie"), tolka::Settings().snapshot().SessionCookie.toUtf8()});
    req.maxBodyBytes = tolka::kMaxListBytes;
    tolka::HttpResponse res = tolka::PerformHttp(req);
    // The size is taken before the terminator below is appended, so it counts the body's bytes
    // alone.
    const qint64 size = res.body.size();
    rapidjson::Document doc;
    // ParseInsitu reads up to a zero byte and rewrites the buffer as it parses. doc's strings
    // point into res.body, which must outlive floorInsert.
    res.body.append('\0');
    doc.ParseInsitu(res.body.data());
    floorInsert(QFile::encodeName(tolka::DatabasePath()), doc);
    return size;
}

// The streaming floor: the transfer on a thread of its own hands its chunks over; the reader
// takes them as they come, one record's members at a time, into the same prepared insert.
class ChunkStream {
public:
    using Ch = char;
    // Called from the transfer thread. Each chunk's bytes are copied into a QByteArray, since the
    // caller's buffer need not outlive the call.
    void push(const char* data, size_t n) {
        std::unique_lock l(m_);
        // The wait is checked before the chunk is added, so the queue holds at most 4 MiB (4 << 20
        // = 4,194,304 bytes) plus one chunk. refill wakes this wait as chunks are taken.
        room_.wait(l, [this] { return queued_ < (4u << 20); });  // the transfer waits for a slow reader
        chunks_.emplace_back(data, qsizetype(n));
        queued_ += n;
        more_.notify_one();
    }
    // Once this is set and the queue is empty, refill returns false, which ends the input.
    void end() {
        std::lock_guard l(m_);
        ended_ = true;
        more_.notify_one();
    }
    // Peek and Take are the calls RapidJSON's reader makes. Both return '\0' once the input has
    // ended, and the reader takes that as the end of the text.
    Ch Peek() { return (p_ != e_ || refill()) ? *p_ : '\0'; }
    Ch Take() {
        if (p_ == e_ && !refill()) return '\0';
        ++taken_;
        return *p_++;
    }
    // Counts the characters taken across all chunks; the reader uses this count for error offsets.
    size_t Tell() const { return taken_; }
    // Write-side members the stream concept asks for. In-situ parsing uses them, but this stream
    // is parsed with Reader::Parse, which only reads.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    size_t PutEnd(Ch*) { return 0; }

private:
    // Runs on the reader's thread when the current chunk is used up, and blocks until a chunk
    // arrives or end() has been called.
    bool refill() {
        std::unique_lock l(m_);
        for (;;) {
            more_.wait(l, [this] { return !chunks_.empty() || ended_; });
            // Only reached when ended_ is set and nothing is queued, meaning the input is over.
            if (chunks_.empty()) return false;
            cur_ = std::move(chunks_.front());
            chunks_.pop_front();
            // The chunk leaves the queue's count as soon as it is taken, making room for push
            // before the reader has read it.
            queued_ -= size_t(cur_.size());
            room_.notify_one();
            p_ = cur_.constData();
            e_ = p_ + cur_.size();
            // An empty chunk is skipped and the loop waits for the next one, so a true return
            // always leaves at least one byte.
            if (p_ != e_) return true;
        }
    }
    std::mutex m_;
    std::condition_variable more_, room_;
    std::deque<QByteArray> chunks_;
    size_t queued_ = 0;
    bool ended_ = false;
    // Owns the chunk being read. p_ and e_ point into it, so it is replaced only by the next
    // refill.
    QByteArray cur_;
    const char* p_ = nullptr;
    const char* e_ = nullptr;
    size_t taken_ = 0;
};

// Members of one record bound by name into the insert's places as they are read; a record is
// inserted at its end. Records are the list's objects (depth 2); the last one states the count.
struct FloorRecords : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, FloorRecords> {
    // Prepared by streamingFloorDownload; this handler only binds, steps and resets it.
    sqlite3_stmt* ins = nullptr;
    // Maps a JSON member name to the insert's 1-based place. std::less<> lets Key look up a
    // string_view without building a string.
    std::map<std::string, int, std::less<>> place;
    // depth counts open arrays and objects: the list is at 1 and each record at 2. at is the place
    // for the next value, or 0 when the current key is not stored.
    int depth = 0, at = 0;
    qint64 records = 0;
    bool Default() { return true; }
    // Null and Bool bind nothing, so the place keeps the NULL that clear_bindings left, as
    // floorInsert binds NULL for them.
    bool Null() { return value(); }
    bool Bool(bool) { return value(); }
    // Every integer event goes through Int64, so all integers bind as 64-bit integers.
    bool Int(int i) { return Int64(i); }
    bool Uint(unsigned u) { return Int64(u); }
    bool Uint64(uint64_t u) { return Int64(int64_t(u)); }
    bool Int64(int64_t i) {
        // Only values directly inside a record are bound. Values nested deeper, or under a key not
        // in place, only reset at.
        if (depth == 2 && at > 0) sqlite3_bind_int64(ins, at, i);
        return value();
    }
    bool Double(double d) {
        if (depth == 2 && at > 0) sqlite3_bind_double(ins, at, d);
        return value();
    }
    bool String(const char* s, rapidjson::SizeType n, bool) {
        // SQLITE_TRANSIENT makes SQLite copy the text, because the reader reuses its string buffer
        // once the event returns.
        if (depth == 2 && at > 0) sqlite3_bind_text(ins, at, s, int(n), SQLITE_TRANSIENT);
        return value();
    }
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        // Every key sets at; an unknown member leaves it 0, so its value binds nothing.
        const auto it = place.find(std::string_view(s, n));
        at = it == place.end() ? 0 : it->second;
        return true;
    }
    bool StartObject() {
        // A record is inserted only when the next object at depth 2 opens, by which time all its
        // values are bound. The closing count object is such an object, so it flushes the final
        // record and is itself never flushed.
        if (++depth == 2) {
            // The previous object was a record: the list goes on after it.
            if (started) flush();
            started = true;
            // Places a record does not name stay NULL, as in floorInsert.
            sqlite3_clear_bindings(ins);
        }
        return true;
    }
    bool EndObject(rapidjson::SizeType) {
        --depth;
        return true;
    }
    bool StartArray() {
        ++depth;
        return true;
    }
    bool EndArray(rapidjson::SizeType) {
        --depth;
        return true;
    }
    bool value() {
        // Cleared after each value, so a place is bound at most once per key.
        at = 0;
        return true;
    }
    void flush() {
        // Writes one record's row. reset keeps the bindings, and clear_bindings at the next
        // record's start wipes them.
        sqlite3_step(ins);
        sqlite3_reset(ins);
        ++records;
    }
    bool started = false;
};

qint64 streamingFloorDownload() {
    tolka::HttpRequest req;
    req.url = tolka::BuildRequestUrl(tolka::OnlineServiceAddress() + QStringLiteral("/modals/searchstuff"),
                                     QStringLiteral("api=getStuffs&resJson=1&topId=0"));
    req.headers.append({QByteArray("Cookie"), tolka::Settings().snapshot().SessionCookie.toUtf8()});
    req.maxBodyBytes = tolka::kMaxListBytes;
    ChunkStream in;
    qint64 size = 0;
    // Runs on the transfer thread. size is read only after the join, which orders these writes
    // before that read.
    req.onData = [&in, &size](const char* data, size_t n) {
        in.push(data, n);
        size += qint64(n);
        return true;
    };
    // The transfer starts before the store is opened, so chunks queue, up to push's limit, while
    // the insert is prepared.
    std::thread transfer([&] {
        tolka::PerformHttp(req);
        in.end();
    });
    QByteArray sql;
    const QList<QByteArray> keys = floorMembers(&sql);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(tolka::DatabasePath()).constData(), &db);
    // The same replacement transaction as in floorInsert: the delete and every row commit
    // together.
    sqlite3_exec(db, "PRAGMA synchronous=FULL; BEGIN IMMEDIATE; delete from Stuff;", nullptr, nullptr, nullptr);
    FloorRecords h;
    sqlite3_prepare_v2(db, sql.constData(), -1, &h.ins, nullptr);
    // Place k + 1 for keys[k], matching floorMembers' statement.
    for (int k = 0; k < keys.size(); ++k) h.place.emplace(keys[k].toStdString(), k + 1);
    rapidjson::Reader reader;
    reader.Parse<rapidjson::kParseFullPrecisionFlag>(in, h);  // the last object (the count) is never flushed
    transfer.join();
    sqlite3_finalize(h.ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return size;
}

// Runs in the child: prints "cpu_s rss_before_kb rss_peak_kb body_bytes".
int measureChild(const QString& what) {
    // The fresh store and the login come before the baselines, so neither counts toward cpu. VmHWM
    // is the peak over the whole process, so the login still counts toward the peak.
    freshStore();
    tolka::SendPostToHost(Services(), false, tolka::ApiAddress(), QStringLiteral("cmd=checkIsLogined"), QString());  // logs in
    // Resident size before the measured work, so the parent can report the growth above it.
    const long before = rssKb("VmRSS:");
    const double cpu0 = processCpuSeconds();
    qint64 body = 0;
    if (what == QLatin1String("floor")) {
        body = floorDownload();
    } else if (what == QLatin1String("stream")) {
        body = streamingFloorDownload();
    } else {
        const tolka::DownloadResult r = tolka::DownloadMasterTable(Services(), tolka::MasterTable::Stuff);
        if (!r.replaced) return 1;
        // -1 is printed in place of a size; the parent takes the size from the floor's child
        // instead.
        body = -1;  // the parent knows the answer's size from the floor
    }
    const double cpu = processCpuSeconds() - cpu0;
    // Closed after the CPU reading, so closing is not counted.
    tolka::CloseThreadConnection();
    // One line on standard output, parsed by runChild; the resident figures are in kB.
    printf("%.4f %ld %ld %lld\n", cpu, before, rssKb("VmHWM:"), static_cast<long long>(body));
    return 0;
}

struct Measured {
    double cpu = 0;
    double rssBeforeMb = 0, rssPeakMb = 0;
    double bodyMb = 0;
};
QString g_base;

// Starts this program again with the measure mode and the service base, then reads the one line
// measureChild prints.
Measured runChild(const char* what) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--measure=%1").arg(QLatin1String(what)), QStringLiteral("--base=") + g_base});
    // Waits up to 600,000 ms, ten minutes, for the child to finish.
    child.waitForFinished(600000);
    const QList<QByteArray> v = child.readAllStandardOutput().trimmed().split(' ');
    Measured m;
    // Any other output, including none from a failed or timed-out child, leaves every figure 0.
    // The caller reads that as failure through cpu <= 0.
    if (v.size() != 4) return m;
    m.cpu = v[0].toDouble();
    // kB are divided by 1024 for MB and the body's bytes by 1e6. For example, "1.2345 20480 102400
    // 3500000" gives 1.2345 s of CPU, 20 MB before, a 100 MB peak and a 3.5 MB body.
    m.rssBeforeMb = v[1].toDouble() / 1024;
    m.rssPeakMb = v[2].toDouble() / 1024;
    m.bodyMb = v[3].toDouble() / 1e6;
    return m;
}

// The download of 100,000 goods against its floors, each in a fresh process, in turns.
void BM_DownloadMemoryAndCpu(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<double> floorCpu, streamCpu, cpu, peak, streamPeak, growth;
        double body = 0;
        // Five rounds of floor, stream and download in turn, so a change in the machine's load
        // falls on all three alike.
        for (int i = 0; i < 5; ++i) {
            const Measured f = runChild("floor");
            const Measured s = runChild("stream");
            const Measured d = runChild("download");
            // A child that printed nothing has cpu 0 and ends the benchmark.
            if (f.cpu <= 0 || s.cpu <= 0 || d.cpu <= 0) {
                state.SkipWithError("a measuring process failed");
                return;
            }
            // The body's size comes from the floor, since the download's child prints -1.
            body = f.bodyMb;
            floorCpu.push_back(f.cpu);
            streamCpu.push_back(s.cpu);
            cpu.push_back(d.cpu);
            peak.push_back(d.rssPeakMb);
            streamPeak.push_back(s.rssPeakMb);
            growth.push_back(d.rssPeakMb - d.rssBeforeMb);
            // This counter keeps only the last round's floor peak, not a median.
            state.counters["floor_peak_MB"] = f.rssPeakMb;
        }
        // Takes the vector by value, sorts the copy and picks the middle element; for five values
        // that is the third smallest.
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        state.counters["body_MB"] = body;
        state.counters["cpu_s"] = median(cpu);
        state.counters["floor_cpu_s"] = median(floorCpu);
        state.counters["stream_cpu_s"] = median(streamCpu);
        state.counters["peak_MB"] = median(peak);
        state.counters["stream_peak_MB"] = median(streamPeak);
        // Both ratios put the download over the streaming floor. For example, 2.4 s against 2.0 s
        // gives 1.20x, exactly at the CPU limit checked below.
        const double cpuRatio = median(cpu) / median(streamCpu), peakRatio = median(peak) / median(streamPeak);
        printf("download of a %.0f MB answer (medians of 5, load %s):\n"
               "  CPU of all threads %.2f s; streaming floor %.2f s -> %.2fx; whole-answer floor %.2f s -> %.2fx\n"
               "  resident peak %.0f MB (%.0f MB above the start); streaming floor %.0f MB -> %.2fx; whole-answer floor %.0f MB\n",
               body, qPrintable(bench::LoadAverage()), median(cpu), median(streamCpu), cpuRatio, median(floorCpu),
               median(cpu) / median(floorCpu), median(peak), median(growth), median(streamPeak), peakRatio,
               state.counters["floor_peak_MB"].value);
        // The CPU figure is "ok" at 1.2x or below and the peak figure at 1.5x or below; anything
        // above prints MISS.
        bench::EmitFigure("goods download 100,000: CPU of all threads", bench::Format("%.2f s / %.2f s", median(cpu), median(streamCpu)),
                          bench::Format("%.2fx", cpuRatio), "<= 1.2x streaming floor", cpuRatio <= 1.2 ? "ok" : "MISS");
        bench::EmitFigure("goods download 100,000: resident peak", bench::Format("%.0f MB / %.0f MB", median(peak), median(streamPeak)),
                          bench::Format("%.2fx", peakRatio), "<= 1.5x streaming floor", peakRatio <= 1.5 ? "ok" : "MISS");
    }
}

}  // namespace

// The transfer alone: the service building and sending the list, the terminal receiving it.
void BM_FetchStuffsBody(benchmark::State& state) {
    // Logged in once, before the loop, so each iteration times the transfer alone with the same
    // cookie.
    freshStore();
    tolka::SendPostToHost(Services(), false, tolka::ApiAddress(), QStringLiteral("cmd=checkIsLogined"), QString());
    for (auto _ : state) {
        tolka::HttpRequest req;
        req.url = tolka::BuildRequestUrl(tolka::OnlineServiceAddress() + QStringLiteral("/modals/searchstuff"),
                                         QStringLiteral("api=getStuffs&resJson=1&topId=0"));
        req.headers.append({QByteArray("Cookie"), tolka::Settings().snapshot().SessionCookie.toUtf8()});
        req.maxBodyBytes = tolka::kMaxListBytes;
        const tolka::HttpResponse r = tolka::PerformHttp(req);
        // Keeps the received body's size from being discarded as unused.
        benchmark::DoNotOptimize(r.body.size());
    }
}

// Fixed iteration counts and wall-clock time, since much of the work runs in the service, on other
// threads or in child processes.
BENCHMARK(BM_FetchStuffsBody)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SyncStuffs100kFloor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SyncStuffs100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Upload1000Factors)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DownloadMemoryAndCpu)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// --base is read in its own pass first, so it is known before the --measure pass whatever the
// order of the arguments.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--base="))) g_base = a.mid(7);
    }
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (!a.startsWith(QLatin1String("--measure="))) continue;
        // A measuring child points every service address at the parent's service and returns
        // before starting a service of its own.
        tolka::SetServiceAddresses({g_base, g_base, g_base, g_base});
        return measureChild(a.mid(10));
    }
    // A free port: bind, read it back, release.
    QTcpServer probe;
    // Port 0 lets the system pick a free port; closing the probe frees it for the service to bind.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    QProcess service;
    service.start(QStringLiteral(REFSERVICE_EXE),
                  {QStringLiteral("--port"), QString::number(port), QStringLiteral("--goods"), QStringLiteral("100000")});
    g_service = &service;
    bool up = false;
    // Up to 600 tries, each a connect that waits 100 ms followed by a 100 ms pause on failure, so
    // about two minutes at most.
    for (int i = 0; i < 600 && !up; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        up = s.waitForConnected(100);
        if (!up) QThread::msleep(100);
    }
    if (!up) {
        fprintf(stderr, "reference service did not start\n");
        return 1;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    g_base = base;
    tolka::SetServiceAddresses({base, base, base, base});
    // Initialize takes the benchmark library's own flags from the command line.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tolka::CloseThreadConnection();
    // The service is stopped only after every benchmark has run.
    service.kill();
    service.waitForFinished();
    return 0;
}
