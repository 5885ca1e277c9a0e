#pragma once

#include "platform/dao/database.h"
#include "platform/dao/file_version.h"
#include "platform/dao/recordset.h"

#include <QObject>
#include <QString>

// The link between a database file, a record source and the grids bound to
// it: it opens the file, runs the record source as a dynaset and tells its
// grids when a new set of records is there. What a bound grid writes goes
// through the grid's model to its store, not through the control.
class DataControl : public QObject {
    Q_OBJECT
public:
    explicit DataControl(QObject* parent = nullptr);
    ~DataControl() override;

    QString DatabaseName() const { return databaseName_; }
    // A new name takes effect at the next Refresh (the open file is released then).
    void SetDatabaseName(const QString& path);

    QString RecordSource() const { return recordSource_; }
    void SetRecordSource(const QString& source);

    bool Exclusive() const { return exclusive_; }
    void SetExclusive(bool on) { exclusive_ = on; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on) { readOnly_ = on; }
    // Options for opening the record source (RecordsetOption::Untrusted for
    // SQL typed by a user or read from a file).
    int RecordSourceOptions() const { return options_; }
    void SetRecordSourceOptions(int options) { options_ = options; }

    // The database the control opened (or was given); null when none.
    DatabasePtr Database() const { return database_; }
    // Hands the control an open database (its name becomes DatabaseName).
    void SetDatabase(DatabasePtr db);
    // The dynaset over the record source; null before the first Refresh.
    RecordsetPtr Recordset() const { return recordset_; }
    // Whether nothing was committed to the file since the dynaset was opened
    // (through this control's handle, the set itself, or any other): the set
    // then holds exactly the rows its query gives now. False when none.
    bool RecordsetCurrent() const;

    // Opens the file when needed, runs the record source and re-binds the
    // bound grids. An empty record source just opens the file. Errors (the
    // file, a refused query) are thrown as VbError with the engine's number
    // and text; the previous records are dropped then.
    void Refresh();

    // Drops the records and closes the database the control opened. The
    // bound grids drop their rows.
    void Close();

signals:
    // A new recordset is in place (after Refresh).
    void RecordsetChanged();
    // The records were dropped (Close, or a failing Refresh).
    void RecordsetClosed();

private:
    QString databaseName_;
    QString recordSource_;
    bool exclusive_ = false;
    bool readOnly_ = false;
    int options_ = 0;
    bool ownsDatabase_ = false;
    DatabasePtr database_;
    RecordsetPtr recordset_;
    FileVersion openedAt_;  // the file's state just before the set was opened
};
