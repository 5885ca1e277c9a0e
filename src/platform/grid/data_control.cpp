#include "platform/grid/data_control.h"

#include "platform/text/vb_error.h"

DataControl::DataControl(QObject* parent) : QObject(parent) {}

DataControl::~DataControl()
{
    if (recordset_)
        recordset_->Close();
    if (ownsDatabase_ && database_)
        database_->Close();
}

void DataControl::SetDatabaseName(const QString& path)
{
    databaseName_ = path;
}

void DataControl::SetRecordSource(const QString& source)
{
    recordSource_ = source;
}

void DataControl::SetDatabase(DatabasePtr db)
{
    if (recordset_) {
        recordset_->Close();
        recordset_.reset();
        emit RecordsetClosed();
    }
    if (ownsDatabase_ && database_ && database_ != db)
        database_->Close();
    database_ = std::move(db);
    ownsDatabase_ = false;
    databaseName_ = database_ ? database_->Name() : QString();
}

bool DataControl::RecordsetCurrent() const
{
    return recordset_ && database_ && openedAt_.Same(CurrentFileVersion(*database_));
}

void DataControl::Refresh()
{
    // Release a file that is no longer the one named.
    if (database_ && (!database_->IsOpen() || database_->Name() != databaseName_)) {
        if (recordset_) {
            recordset_->Close();
            recordset_.reset();
        }
        if (ownsDatabase_)
            database_->Close();
        database_.reset();
        ownsDatabase_ = false;
    }
    try {
        if (!database_) {
            if (databaseName_.isEmpty())
                throw VbError(vberr::FileNotFound, QStringLiteral("No database name given."));
            database_ = OpenDatabase(databaseName_, exclusive_, readOnly_);
            ownsDatabase_ = true;
        }
        RecordsetPtr rs;
        openedAt_ = CurrentFileVersion(*database_);
        if (!recordSource_.trimmed().isEmpty()) {
            int options = options_ | RecordsetOption::MarkPlaces;
            if (readOnly_)
                options |= RecordsetOption::ReadOnly;
            rs = database_->OpenRecordset(recordSource_, RecordsetType::Dynaset, options);
        }
        if (recordset_)
            recordset_->Close();
        recordset_ = rs;
    } catch (...) {
        if (recordset_) {
            recordset_->Close();
            recordset_.reset();
            emit RecordsetClosed();
        }
        throw;
    }
    emit RecordsetChanged();
}

void DataControl::Close()
{
    if (recordset_) {
        recordset_->Close();
        recordset_.reset();
    }
    if (ownsDatabase_ && database_)
        database_->Close();
    database_.reset();
    ownsDatabase_ = false;
    emit RecordsetClosed();
}

