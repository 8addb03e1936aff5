#pragma once

#include <QCoreApplication>
#include <QString>

// The outcome of a structural edit: done, or refused with a short reason the
// user reads. A refused edit has left every byte of the image as it was.
//
// Reasons are source texts marked for translation in the "EditResult"
// context (write them with QT_TRANSLATE_NOOP); reason() translates them when
// the text is shown.
class EditResult {
public:
    static EditResult done() { return EditResult(nullptr); }
    static EditResult refused(const char* reason) { return EditResult(reason ? reason : ""); }

    bool ok() const { return reasonText == nullptr; }
    explicit operator bool() const { return ok(); }
    QString reason() const { return ok() ? QString() : QCoreApplication::translate("EditResult", reasonText); }

private:
    explicit EditResult(const char* reason) : reasonText(reason) {}

    const char* reasonText;
};

// Reasons shared by several edits.
namespace EditReason {
inline constexpr const char* noImage = QT_TRANSLATE_NOOP("EditResult", "没有打开的文件");
inline constexpr const char* headersBroken = QT_TRANSLATE_NOOP("EditResult", "PE头已损坏");
inline constexpr const char* unparsableResult = QT_TRANSLATE_NOOP("EditResult", "编辑后文件无法解析");
inline constexpr const char* noSuchSection = QT_TRANSLATE_NOOP("EditResult", "节序号无效");
inline constexpr const char* sectionTooSmall = QT_TRANSLATE_NOOP("EditResult", "节空间不足");
inline constexpr const char* sectionDataOutsideFile = QT_TRANSLATE_NOOP("EditResult", "节数据超出文件末尾");
// PointerToRawData 0: the loader fills the section with zeros and reads no
// byte of the file for it, so nothing written there would reach memory.
inline constexpr const char* sectionWithoutRawData = QT_TRANSLATE_NOOP("EditResult", "目标节没有文件数据");
// Room in SizeOfRawData, but past the part the loader maps (VirtualSize
// rounded up to a page): those file bytes never reach memory.
inline constexpr const char* beyondMappedRawData = QT_TRANSLATE_NOOP("EditResult", "目标超出加载器映射的节数据");
inline constexpr const char* badAlignment = QT_TRANSLATE_NOOP("EditResult", "文件对齐或内存对齐无效");
inline constexpr const char* fileTooLarge = QT_TRANSLATE_NOOP("EditResult", "文件过大");
inline constexpr const char* outOfMemory = QT_TRANSLATE_NOOP("EditResult", "内存分配失败");
inline constexpr const char* sectionTableIncomplete = QT_TRANSLATE_NOOP("EditResult", "节表不完整");
// The table's RVA lies in no section: the address rules read it from offset 0,
// which holds the DOS header, not the table the loader reads.
inline constexpr const char* tableInNoSection = QT_TRANSLATE_NOOP("EditResult", "表不在任何节中");
} // namespace EditReason
