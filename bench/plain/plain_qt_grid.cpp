// The raw side of the whole-process start-up: a plain program of Qt and
// SQLite alone (every file of this folder includes nothing else; the test
// "bench_raw_sides" checks it) that opens a card file, counts its cards and
// shows them in a table view in a given order, its rows read a page at a
// time as they come into sight, as a competent Qt programmer writes it.
//
//   plain_qt_grid <file> <order> [<width>x<height> <rows> <fields> <widths>]
//
// With the layout given, the window is <width> x <height> pixels and the
// view shows the fields named (comma-separated, in that order) in columns of
// the widths given (comma-separated pixels), its rows of a height that shows
// <rows> rows: the cells the program shows in a window of the same size.
// Without it, every field in a view of 1000 x 700.
//
// When the view's first rows are painted (the end of the window's update
// that painted them) it prints, on a line of its own,
// "qv_child:painted_ms=<ms> cpu_ms=<ms> sys_ms=<ms>": the time since the moment given
// in QV_PROBE_T0_NS (CLOCK_MONOTONIC, in nanoseconds; the parent's clock
// as it started this process), and the CPU time of the process so far
// (all of it, and the part the system spent for it);
// then it ends.
#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

double monotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The part of the process's CPU time the system spent for it (its stime in
// /proc/self/stat, in the system's ticks of 10 ms).
double systemCpuMs()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t end = text.rfind(')');
    if (end == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 15)
            return std::stod(field) * 10.0;
    return -1;
}

// The cards of the file in the order given: the count at once, the rows a
// page at a time as the view asks for them.
class CardsModel : public QAbstractTableModel {
public:
    // With no rows until they are counted (count): the view's rows can be
    // given their height first, which costs a signal per row afterwards.
    CardsModel(sqlite3* db, const std::string& fields, const std::string& order) : db_(db)
    {
        const std::string sql = "SELECT " + fields + " FROM Cards ORDER BY " + order + " LIMIT ?1 OFFSET ?2";
        sqlite3_prepare_v2(db_, sql.c_str(), -1, &page_, nullptr);
        for (int i = 0; i < sqlite3_column_count(page_); ++i)
            names_.push_back(QString::fromUtf8(sqlite3_column_name(page_, i)));
    }
    ~CardsModel() override { sqlite3_finalize(page_); }

    void count()
    {
        beginResetModel();
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(db_, "SELECT count(*) FROM Cards", -1, &count, nullptr);
        if (sqlite3_step(count) == SQLITE_ROW)
            rows_ = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(rows_); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(names_.size()); }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Horizontal)
            return section < int(names_.size()) ? names_[size_t(section)] : QVariant();
        return section + 1;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const qint64 row = index.row();
        if (row < first_ || row >= first_ + qint64(read_.size()))
            read(row - row % kPage);
        if (row - first_ >= qint64(read_.size()))
            return {};
        const std::vector<QVariant>& values = read_[size_t(row - first_)];
        return values[size_t(index.column())];
    }

private:
    static constexpr int kPage = 64;
    void read(qint64 from) const
    {
        read_.clear();
        first_ = from;
        sqlite3_bind_int64(page_, 1, kPage);
        sqlite3_bind_int64(page_, 2, from);
        const int n = sqlite3_column_count(page_);
        while (sqlite3_step(page_) == SQLITE_ROW) {
            std::vector<QVariant> values(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                switch (sqlite3_column_type(page_, i)) {
                case SQLITE_INTEGER:
                    values[size_t(i)] = qint64(sqlite3_column_int64(page_, i));
                    break;
                case SQLITE_FLOAT:
                    values[size_t(i)] = sqlite3_column_double(page_, i);
                    break;
                case SQLITE_NULL:
                    break;
                default:
                    values[size_t(i)] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(page_, i)),
                                                          sqlite3_column_bytes(page_, i));
                }
            }
            read_.push_back(std::move(values));
        }
        sqlite3_reset(page_);
    }

    sqlite3* db_;
    sqlite3_stmt* page_ = nullptr;
    qint64 rows_ = 0;
    std::vector<QString> names_;
    mutable qint64 first_ = -1;
    mutable std::vector<std::vector<QVariant>> read_;
};

// Called once, at the end of the first rows painted: a profiler's mark
// (callgrind --dump-after=firstRowsPainted).
[[gnu::noinline]] void firstRowsPainted()
{
    asm volatile("");
}

// Tells when the view's rows have been painted the first time: at the end
// of the window's update that painted them (its first showing, or a later
// update: its paints and the flush of its picture to the screen), then ends
// the program. It watches every event of the program.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* viewport, double t0) : viewport_(viewport), t0_(t0) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (seen_)
            return QObject::eventFilter(watched, event);
        if (watched == viewport_ && event->type() == QEvent::Paint) {
            painted_ = true;
            return QObject::eventFilter(watched, event);
        }
        const bool update = event->type() == QEvent::UpdateRequest || event->type() == QEvent::Expose;
        const bool window = watched->isWindowType() || (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow());
        if (inUpdate_ || !update || !window)
            return QObject::eventFilter(watched, event);
        inUpdate_ = true;
        QCoreApplication::sendEvent(watched, event);
        inUpdate_ = false;
        if (painted_) {
            seen_ = true;
            std::printf("qv_child:painted_ms=%.2f cpu_ms=%.2f sys_ms=%.2f\n", monotonicMs() - t0_, processCpuMs(), systemCpuMs());
            firstRowsPainted();
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [] { QApplication::quit(); });
        }
        return true;  // delivered
    }

private:
    QWidget* viewport_;
    double t0_;
    bool seen_ = false, inUpdate_ = false, painted_ = false;
};

// Splits a comma-separated list.
std::vector<std::string> listOf(const std::string& text)
{
    std::vector<std::string> out;
    size_t from = 0;
    while (from <= text.size()) {
        const size_t comma = text.find(',', from);
        out.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    const char* t0 = std::getenv("QV_PROBE_T0_NS");
    const double start = t0 ? double(std::strtoll(t0, nullptr, 10)) / 1e6 : monotonicMs();
    QApplication app(argc, argv);
    if (argc != 3 && argc != 7) {
        std::fprintf(stderr, "usage: plain_qt_grid <file> <order> [<width>x<height> <rows> <fields> <widths>]\n");
        return 2;
    }
    int width = 1000, height = 700, rowsShown = 0;
    std::string fields = "*";
    std::vector<int> widths;
    if (argc == 7) {
        if (std::sscanf(argv[3], "%dx%d", &width, &height) != 2 || (rowsShown = std::atoi(argv[4])) <= 0) {
            std::fprintf(stderr, "plain_qt_grid: bad layout %s %s\n", argv[3], argv[4]);
            return 2;
        }
        fields.clear();
        for (const std::string& f : listOf(argv[5]))
            fields += (fields.empty() ? "\"" : ", \"") + f + "\"";
        for (const std::string& w : listOf(argv[6]))
            widths.push_back(std::atoi(w.c_str()));
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    int code = 0;
    {
        CardsModel model(db, fields, argv[2]);
        QTableView view;
        view.setModel(&model);
        for (size_t c = 0; c < widths.size(); ++c)
            view.setColumnWidth(int(c), widths[c]);
        view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 4);
        FirstPaint painted(view.viewport(), start);
        app.installEventFilter(&painted);
        view.resize(width, height);
        view.show();
        // Rows as high as it takes to show as many as the program shows,
        // set while the view has none.
        if (rowsShown > 0)
            view.verticalHeader()->setDefaultSectionSize(std::max(1, view.viewport()->height() / rowsShown));
        model.count();
        code = app.exec();
    }
    sqlite3_close_v2(db);
    return code;
}
