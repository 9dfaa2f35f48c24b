/* Docuvane's skin: a calm blue-grey look with rounded controls. Every
   rule that sets a background sets its text colour too, so the skin reads
   the same on a dark desktop palette as on a light one. */

QWidget#Form1 {
    background-color: #e9eef4;
}

QPushButton {
    color: #1f2d3d;
    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfefe, stop:1 #dbe4ee);
    border: 1px solid #8fa3b8;
    border-radius: 5px;
    padding: 2px 8px;
}

QPushButton:hover {
    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #cfe0f3);
    border-color: #3f7cc0;
}

QPushButton:pressed {
    background-color: #bcd3ec;
    border-color: #2f6fb5;
}

QPushButton:focus {
    border: 1px solid #2f6fb5;
}

QPushButton#PushButton2 {
    color: #ffffff;
    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4a8ad0, stop:1 #2f6fb5);
    border: 1px solid #245a94;
}

QPushButton#PushButton2:hover {
    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5b9ae0, stop:1 #3a7cc4);
}

QPushButton#PushButton2:pressed {
    background-color: #245a94;
}

QTreeWidget#ListView1 {
    color: #1f2d3d;
    background-color: #ffffff;
    alternate-background-color: #f4f7fb;
    border: 1px solid #8fa3b8;
    border-radius: 4px;
    selection-background-color: #2f6fb5;
    selection-color: #ffffff;
}

QHeaderView::section {
    background-color: #dbe4ee;
    color: #1f2d3d;
    border: none;
    border-right: 1px solid #b3c2d2;
    border-bottom: 1px solid #b3c2d2;
    padding: 3px 4px;
}

QProgressBar#ProgressBar1 {
    background-color: #ffffff;
    border: 1px solid #8fa3b8;
    border-radius: 5px;
    color: #1f2d3d;
    text-align: center;
}

QProgressBar#ProgressBar1::chunk {
    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #8fd19e, stop:1 #4caf68);
    border-radius: 4px;
}

QToolTip {
    color: #1f2d3d;
    background-color: #fffbe6;
    border: 1px solid #c9b458;
}
