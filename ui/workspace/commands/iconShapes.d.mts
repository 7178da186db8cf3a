export declare const iconShapes: Readonly<Record<string, string>>;
