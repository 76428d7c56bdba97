#include "filings/ReportWindow.h"

#include "ui_ReportWindow.h"

#include <QPushButton>

TChatGPT::TChatGPT(QWidget* owner) : QMainWindow(owner), ui_(std::make_unique<Ui::ReportWindow>()) {
    ui_->setupUi(this);
    btnRun = ui_->btnRun;
    Button2 = ui_->Button2;
    memoLog = ui_->memoLog;
    sb = ui_->sb;
    Image1 = ui_->Image1;
    Edit1 = ui_->Edit1;
    setAttribute(Qt::WA_QuitOnClose, false);
    QObject::connect(Button2, &QPushButton::clicked, this, [this] { close(); });
    FormCreate();
}

TChatGPT::~TChatGPT() {
    FormDestroy();
}

void TChatGPT::FormCreate() {
    FSpareList = std::make_unique<QStringList>();
}

void TChatGPT::FormDestroy() {
    FSpareList.reset();
}
