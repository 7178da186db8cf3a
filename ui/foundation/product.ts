// Identity of the program as the user interface shows it.
export const productName = "ZEFT Software";
export const productVersion = "1.0.76";
