#pragma once

#include <QAbstractTableModel>

class GridModel;

// A few consecutive rows of a grid's model: the rows its views show, from
// the first row in sight. A view's header and the view then keep an item
// for each row on the screen, not one for each row of the set.
// Values, colours, fonts, flags and edits are the grid model's own; rows
// and columns map one to one (row r here is row First() + r there).
class ShownRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ShownRowsModel(GridModel* source, QObject* parent = nullptr);

    // Shows the source's rows first .. first + size - 1 (fewer at its end).
    // Indexes kept by views (the current cell, an open editor) move with
    // their rows, and become invalid when their row leaves.
    void SetWindow(int first, int size);
    int First() const { return first_; }
    // While rows come, go or move: a view's current cell moved then is
    // Qt's own (e.g. to a neighbour of a row that left), not the user's.
    bool Moving() const { return moving_ > 0; }
    bool Holds(int sourceRow) const { return sourceRow >= first_ && sourceRow < first_ + count_; }

    QModelIndex MapToSource(const QModelIndex& index) const;
    QModelIndex MapFromSource(const QModelIndex& index) const;  // invalid outside the window

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // The rows held changed (after SetWindow, a reset, rows of the source
    // added or removed).
    void WindowChanged();

private:
    void SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void SourceRowsGoing(const QModelIndex& parent, int first, int last);
    void SourceRowsGone(const QModelIndex& parent);
    void SourceHeaderChanged(Qt::Orientation orientation, int first, int last);

    GridModel* source_;
    int first_ = 0;
    int size_ = 0;
    int count_ = 0;
    int moving_ = 0;
    // Rows of the source going: how many stand above the window, how many in it.
    int above_ = 0;
    int going_ = 0;
};
