#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

// The material panel of the completion form: name, quantity, unit price and an optional remark, then
// "确定". The entry is handed to the finish block with every value exactly as typed; quantity and price must
// read as numbers. An empty remark leaves "remark" out of the entry (the lists then show "无").
class AddMaterialView : public QWidget
{
    Q_OBJECT
public:
    explicit AddMaterialView(QWidget* parent = nullptr);

    QLineEdit* nameTextField() const { return m_nameTextField; }
    QLineEdit* numberTextField() const { return m_numberTextField; }
    QLineEdit* priceTextField() const { return m_priceTextField; }
    QLineEdit* remarkTextField() const { return m_remarkTextField; }
    QPushButton* submitButton() const { return m_submitButton; }

    void setFinishBlock(std::function<void(const QJsonObject&)> block) { m_finishBlock = std::move(block); }

    // Rounded button, bordered fields, the name field focused.
    void initView();
    // Fades in; hidden() fades out and removes the panel. On a layer that fades out already, the panel goes
    // with the layer instead.
    void show();
    void hidden();
    void addAction();

    // An amount as the worker may type it: digits with at most one point, at least one digit, 15
    // characters at most ("12", "0.5", "3."; not "", ".", "1.2.3").
    static bool isAmount(const QString& text);

private:
    QLineEdit* addField(const QString& caption, int y);
    void fade(bool in);
    bool isOnFadingLayer() const;

    QLineEdit* m_nameTextField;
    QLineEdit* m_numberTextField;
    QLineEdit* m_priceTextField;
    QLineEdit* m_remarkTextField;
    QPushButton* m_submitButton;
    std::function<void(const QJsonObject&)> m_finishBlock;
    QPointer<QPropertyAnimation> m_fade;
};
