export const answer = 42;
document.title = "</script>";
