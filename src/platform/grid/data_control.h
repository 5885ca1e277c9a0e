#pragma once

#include "platform/dao/database.h"
#include "platform/dao/file_version.h"
#include "platform/dao/recordset.h"

#include <QObject>
#include <QString>
#include <functional>

// The link between a database file, a record source and the grids bound to
// it: it opens the file, runs the record source as a dynaset and tells its
// grids when a new set of records is there. Record updates made through a
// bound grid are asked of its validator first.
class DataControl : public QObject {
    Q_OBJECT
public:
    // Action codes the validator is asked with.
    static constexpr int ActionUpdate = 6;
    static constexpr int ActionClose = 10;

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

    // Asks the validator with ActionClose, then drops the records and closes the
    // database the control opened. The bound grids drop their rows.
    void Close();

    // Asks the validator with ActionUpdate: false when it keeps the update
    // from being stored (true with no validator).
    bool ValidateUpdate();

    // Asked with ActionUpdate before a record changed through a bound grid
    // is stored (the answer: whether to store it) and with ActionClose before
    // the control closes (the answer is not used).
    using Validator = std::function<bool(int action)>;
    void SetValidator(Validator validator) { validator_ = std::move(validator); }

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
    Validator validator_;
    bool ownsDatabase_ = false;
    DatabasePtr database_;
    RecordsetPtr recordset_;
    FileVersion openedAt_;  // the file's state just before the set was opened
};
